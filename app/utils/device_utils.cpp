#include "app/utils/device_utils.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QFuture>
#include <QProcess>
#include <QPromise>
#include <QRegularExpression>
#include <QTimer>
#include <QUuid>
#include <QVariantMap>
#include <chrono>
#include <optional>

#include "app/config/operator_settings.h"
#include "kit/async/single_flight.h"
#include "kit/log/log.h"
#include "kit/storage/preferences.h"
#include "runtime/include/tavrin_channels.h"
#include "runtime/include/tavrin_message_channel.h"

namespace {

namespace deviceChannel = tavrin::channels::deviceIdentifier;
using kit::storage::Preferences;
using tavrin::runtime::MessageChannel;

const kit::Log identityLog("identity");

constexpr std::chrono::seconds kRegistryTimeout{30};

// The identity of this process, filled once by the first initialisation.
std::optional<QString> cachedMac;
std::optional<QString> cachedKey;

// Two first callers must not derive identities from two random seeds.
kit::SingleFlight<void>& initialization() {
    static kit::SingleFlight<void> flight;
    return flight;
}

// \A and \z: a stored text with a trailing line break is not valid.
bool isValidMac(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A(?:[0-9A-F]{2}:){5}[0-9A-F]{2}\\z"));
    return pattern.match(text).hasMatch();
}

bool isValidKey(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9]{6}\\z"));
    return pattern.match(text).hasMatch();
}

// Placeholders some platforms hand out instead of a real identifier.
bool isUsableDeviceId(const QString& id) {
    return !id.isEmpty() && id.compare(QLatin1String("unknown"), Qt::CaseInsensitive) != 0 &&
           id != QLatin1String("00000000-0000-0000-0000-000000000000");
}

QCoro::Task<std::optional<QString>> seedFromDeviceIdentifier() {
    try {
        const QVariant reply = co_await MessageChannel(QString::fromLatin1(deviceChannel::name))
                                   .invokeMethod(deviceChannel::getDeviceId);
        const QString id = reply.toString().trimmed();
        if (isUsableDeviceId(id)) co_return id.toLower();
    } catch (const std::exception& error) {
        identityLog.warning(QStringLiteral("Device identifier failed, trying the fallback: ") +
                            QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

// The Windows machine GUID as the registry tool prints it. Where there is no
// such tool, or it fails in any way, this source simply gives nothing.
QCoro::Task<std::optional<QString>> seedFromMachineGuid() {
    QProcess process;
    // Ends on exit, or when the tool cannot be started at all (QCoro's own
    // process waits would sit out their whole time-out then).
    QPromise<void> ended;
    ended.start();
    const QFuture<void> endedFuture = ended.future();
    std::optional<int> exitCode;
    QObject::connect(&process, &QProcess::finished, &process,
                     [&](int code, QProcess::ExitStatus status) {
                         if (status == QProcess::NormalExit) exitCode = code;
                         ended.finish();
                     });
    QObject::connect(&process, &QProcess::errorOccurred, &process,
                     [&](QProcess::ProcessError error) {
                         if (error == QProcess::FailedToStart) ended.finish();
                     });
    // A tool that hangs is given up on rather than holding up the identity.
    QTimer::singleShot(kRegistryTimeout, &process, [&process] { process.kill(); });

    const QStringList arguments{
        QStringLiteral("query"),
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography"),
        QStringLiteral("/v"), QStringLiteral("MachineGuid")};
    process.start(QStringLiteral("reg"), arguments, QIODevice::ReadOnly);
    co_await endedFuture;
    if (!exitCode || *exitCode != 0) co_return std::nullopt;

    static const QRegularExpression pattern(
        QStringLiteral("MachineGuid\\s+REG_SZ\\s+([A-Za-z0-9\\-]+)"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match =
        pattern.match(QString::fromLocal8Bit(process.readAllStandardOutput()));
    if (!match.hasMatch()) co_return std::nullopt;
    const QString guid = match.captured(1).trimmed();
    if (guid.isEmpty()) co_return std::nullopt;
    co_return guid.toLower();
}

QCoro::Task<std::optional<QString>> seedFromDeviceInfo() {
    try {
        const QVariant reply = co_await MessageChannel(QString::fromLatin1(deviceChannel::name))
                                   .invokeMethod(deviceChannel::getDeviceInfo);
        const QString id = reply.toMap().value(QStringLiteral("deviceId")).toString().trimmed();
        if (!id.isEmpty()) co_return id.toLower();
    } catch (const std::exception& error) {
        identityLog.warning(QStringLiteral("Device information fallback failed: ") +
                            QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<QString> DeviceUtils::getVirtualMac() {
    co_await _ensureIdentityInitialized();
    co_return QString(cachedMac.value());
}

QCoro::Task<QString> DeviceUtils::getDeviceKey() {
    co_await _ensureIdentityInitialized();
    co_return QString(cachedKey.value());
}

QString DeviceUtils::virtualMacFromDigest(const QByteArray& digest) {
    QStringList pairs;
    for (int i = 0; i < 6; ++i) {
        quint8 byte = quint8(digest.at(i));
        // Clear the group bit and set the locally administered bit, as for
        // any address that was not assigned by a maker.
        if (i == 0) byte = quint8((byte & 0xFE) | 0x02);
        pairs.append(QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
    }
    return pairs.join(QLatin1Char(':'));
}

QString DeviceUtils::deviceKeyFromDigest(const QByteArray& digest) {
    quint32 number = 0;
    for (int i = 6; i < 10; ++i) number = (number << 8) | quint8(digest.at(i));
    return QString::number(number % 900000 + 100000);
}

void DeviceUtils::forgetCachedIdentity() {
    cachedMac.reset();
    cachedKey.reset();
}

QCoro::Task<void> DeviceUtils::_ensureIdentityInitialized() {
    if (cachedMac && cachedKey) co_return;
    co_await initialization().run([] { return _initializeIdentity(); });
}

QCoro::Task<void> DeviceUtils::_initializeIdentity() {
    Preferences& preferences = Preferences::instance();
    const std::optional<QString> storedMac = preferences.getString(QLatin1String(kVirtualMacKey));
    const std::optional<QString> storedKey = preferences.getString(QLatin1String(kDeviceKeyKey));
    if (storedMac && isValidMac(*storedMac) && storedKey && isValidKey(*storedKey)) {
        cachedMac = *storedMac;
        cachedKey = *storedKey;
        co_return;
    }

    // Either text missing or damaged: derive both again. With the same seed
    // they come out as before.
    const QString seed = co_await _getPersistentHardwareSeed(preferences);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(operatorSettings::deviceIdentitySalt) + seed.toUtf8(),
                                 QCryptographicHash::Sha256);
    const QString mac = virtualMacFromDigest(digest);
    const QString key = deviceKeyFromDigest(digest);
    preferences.setString(QLatin1String(kVirtualMacKey), mac);
    preferences.setString(QLatin1String(kDeviceKeyKey), key);
    cachedMac = mac;
    cachedKey = key;
}

QCoro::Task<QString> DeviceUtils::_getPersistentHardwareSeed(Preferences& preferences) {
    std::optional<QString> seed = co_await seedFromDeviceIdentifier();
    if (seed) co_return *seed;
    seed = co_await seedFromMachineGuid();
    if (seed) co_return *seed;
    seed = co_await seedFromDeviceInfo();
    if (seed) co_return *seed;

    const std::optional<QString> stored = preferences.getString(QLatin1String(kFallbackSeedKey));
    if (stored && !stored->isEmpty()) co_return *stored;

    // No machine source at all: a random seed, kept so the identity can be
    // derived again the same way.
    const QString random = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    preferences.setString(QLatin1String(kFallbackSeedKey), random);
    co_return random;
}
