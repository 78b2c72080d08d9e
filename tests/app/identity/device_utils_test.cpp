/*
 * Tests how DeviceUtils derives a device identity, a virtual MAC and a six-digit key, from a seed.
 * The seed comes from the first usable of: the device identifier plugin, the MachineGuid printed
 * by a `reg` tool found on PATH, the device information plugin, and a stored fallback seed;
 * otherwise a new random seed is stored. The fixture points the Preferences singleton at a
 * temporary file and installs a FakeMethodHandler that counts plugin calls. It prepends a bin
 * folder to PATH, where a shell script can pose as `reg`. Tests check that results are persisted,
 * cached in memory, shared by concurrent first calls and rebuilt when the stored texts are
 * damaged. The DeviceIdentityDerivation tests pin how a 32-byte digest maps to the MAC and to the
 * key.
 */
#include "app/utils/device_utils.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

#include "tests/support/run_task.h"
#include "kit/storage/preferences.h"
#include "tests/support/fake_method_handler.h"
#include "runtime/include/tavrin_channels.h"
#include "tests/support/log_capture.h"

namespace {

namespace deviceChannel = tavrin::channels::deviceIdentifier;
using kit::storage::Preferences;
using kit::testing::runTask;
using tavrin::runtime::MethodReply;
using tavrin::runtime::testing::FakeMethodHandler;
using tavrin::testing::LogCapture;

using Answer = std::function<void(MethodReply)>;

// The value is captured by copy, so the reply can be answered after the caller's argument is gone.
Answer answer(QVariant value) {
    return [value](MethodReply reply) { reply.success(value); };
}
// Only `deviceId` decides the seed. `deviceInfo("  ")` in the case table falls through to the
// stored seed, so a blank id counts as unusable.
Answer deviceInfo(QString id) {
    return answer(QVariantMap{{"deviceId", id}, {"computerName", "box"}});
}
// The message text reaches the log. FailingServicesAreLogged… matches on it.
Answer fails(QString message = "The machine id cannot be read") {
    return [message](MethodReply reply) { reply.error("UNAVAILABLE", message); };
}

// The defaulted `==` compares both texts, so one EXPECT_EQ covers MAC and key together.
struct Identity {
    QString mac;
    QString key;
    bool operator==(const Identity&) const = default;
};

// Lets gtest print a mismatch as "mac / key" instead of raw bytes.
void PrintTo(const Identity& identity, std::ostream* os) {
    *os << identity.mac.toStdString() << " / " << identity.key.toStdString();
}

// Identities of fixed seeds under the build's salt, worked out independently.
// They must never change: installations in the field carry them.
const QString kMachineId = "3f2a9c0e5b7d4e1f8a6b2c9d0e1f2a3b";
// Each expected pair has the formats the later checks demand: six upper-case hex pairs and six
// decimal digits.
const Identity kMachineIdIdentity{"C2:DE:F8:1E:49:8E", "423200"};
const QString kGuid = "8c1d2e3f-4a5b-6c7d-8e9f-0a1b2c3d4e5f";
const Identity kGuidIdentity{"26:68:F7:69:97:EA", "937535"};
const QString kInfoId = "info-device-42";
const Identity kInfoIdentity{"BA:87:31:74:01:AD", "556349"};
const QString kStoredSeed = "stored-fallback-seed";
const Identity kStoredSeedIdentity{"86:06:B8:91:F7:B7", "765957"};

// Mimics the tool's query output with CRLF line ends and the value on an indented `MachineGuid
// REG_SZ` line, which is where the guid must be found.
QString registryOutput(const QString& guid) {
    return "\r\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\r\n    MachineGuid    REG_SZ "
           "   " +
           guid + "\r\n\r\n";
}

// Real preference file in a temporary folder, a stand-in device identifier
// plugin, and a PATH on which only our own fake registry tool can be found.
class DeviceIdentity : public ::testing::Test {
protected:
    // A failed ASSERT here stops the test before any preference is written. The cache is cleared
    // after the instance is reopened, so nothing from an earlier test survives.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Preferences::openInstance(prefsPath());
        DeviceUtils::forgetCachedIdentity();
        ASSERT_TRUE(QDir().mkpath(binDir()));
        // Saved so TearDown can put PATH back. The ':' separator assumes a POSIX PATH, matching
        // the `/bin/sh` tool below.
        savedPath = qgetenv("PATH");
        qputenv("PATH", binDir().toUtf8() + ":" + savedPath);
    }

    // Clearing the cache again keeps this test's identity out of the next test's memory.
    void TearDown() override {
        qputenv("PATH", savedPath);
        DeviceUtils::forgetCachedIdentity();
    }

    QString prefsPath() const { return dir.filePath("preferences.json"); }
    QString binDir() const { return dir.filePath("bin"); }
    QString registryArgumentsFile() const { return dir.filePath("reg-arguments.txt"); }

    // A "reg" that records its arguments, prints output and exits with code.
    void installRegistryTool(const QString& output, int exitCode = 0) {
        // The script writes each argument on its own line into the arguments file. It prints
        // `output` through a quoted here-document, so `$` and backslashes pass through untouched,
        // and then exits with `exitCode`.
        QFile tool(binDir() + "/reg");
        ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
        tool.write(("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + registryArgumentsFile() +
                    "'\ncat <<'END_OF_OUTPUT'\n" + output + "\nEND_OF_OUTPUT\nexit " +
                    QString::number(exitCode) + "\n")
                       .toUtf8());
        tool.close();
        // Without ExeOwner the shell could not run the script when the code looks up `reg` on
        // PATH.
        tool.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Both asynchronous calls are run to completion in turn, MAC first, then key.
    Identity identity() {
        Identity result;
        result.mac = runTask(DeviceUtils::getVirtualMac());
        result.key = runTask(DeviceUtils::getDeviceKey());
        return result;
    }

    // What the preference file holds, read as another process would.
    std::optional<QString> stored(const char* key) const {
        // A separate Preferences object on the same path reads the file itself. A value seen here
        // was really written, not only held by the singleton.
        return Preferences(prefsPath()).getString(key);
    }
    Identity storedIdentity() const {
        return {stored(DeviceUtils::kVirtualMacKey).value_or("<none>"),
                stored(DeviceUtils::kDeviceKeyKey).value_or("<none>")};
    }

    // A new process: the stored texts stay, the memory is gone.
    void restart() {
        // The cache is dropped and the singleton reloaded from disk, while the file keeps its
        // texts.
        DeviceUtils::forgetCachedIdentity();
        Preferences::openInstance(prefsPath());
    }

    // QTemporaryDir removes the folder and its contents when the fixture is destroyed.
    QTemporaryDir dir;
    QByteArray savedPath;

    // Both plugin methods fail unless a test sets an answer, so every seed a test sees comes from
    // a source it chose.
    Answer deviceIdAnswer = fails();
    Answer deviceInfoAnswer = fails();
    int deviceIdCalls = 0;
    int deviceInfoCalls = 0;
    // Requests are dispatched by method name, and each known method bumps its counter before
    // answering. Any other method is answered notImplemented.
    FakeMethodHandler plugin{deviceChannel::name,
                             [this](const QString& method, const QVariant&, MethodReply reply) {
                                 // The reply is moved into the current answer, so swapping
                                 // `deviceIdAnswer` mid-test changes the behaviour of later calls.
                                 if (method == deviceChannel::getDeviceId) {
                                     ++deviceIdCalls;
                                     deviceIdAnswer(std::move(reply));
                                 } else if (method == deviceChannel::getDeviceInfo) {
                                     ++deviceInfoCalls;
                                     deviceInfoAnswer(std::move(reply));
                                 } else {
                                     reply.notImplemented();
                                 }
                             }};
};

struct SeedCase {
    const char* label;
    Answer deviceId;
    // `registryExitCode` only matters when `registry` holds output.
    std::optional<QString> registry;  // output of the fake tool; none: no tool at all
    int registryExitCode;
    Answer info;
    std::optional<QString> storedFallbackSeed;
    Identity expected;
};

class SeedSources : public DeviceIdentity, public ::testing::WithParamInterface<SeedCase> {};

// The stored fallback seed is written before the first call, so a case can show that an earlier
// source beats it.
TEST_P(SeedSources, FirstUsableSourceWins) {
    const SeedCase& c = GetParam();
    deviceIdAnswer = c.deviceId;
    deviceInfoAnswer = c.info;
    if (c.registry) installRegistryTool(*c.registry, c.registryExitCode);
    if (c.storedFallbackSeed)
        Preferences::instance().setString(DeviceUtils::kFallbackSeedKey, *c.storedFallbackSeed);

    // The returned identity is checked first, then the stored one, which must equal it.
    EXPECT_EQ(identity(), c.expected);
    EXPECT_EQ(storedIdentity(), c.expected);
}

// The first case shows the identifier is trimmed and lower-cased before use. Its padded upper-case
// form gives kMachineIdIdentity even with a stored seed present. In the last case, "unknown" is
// rejected, there is no tool, and info fails, so the stored seed yields kStoredSeedIdentity.
INSTANTIATE_TEST_SUITE_P(
    DeviceIdentity, SeedSources,
    ::testing::Values(
        SeedCase{"DeviceIdentifierTrimmedAndLowerCased", answer("  " + kMachineId.toUpper() + "\n"),
                 registryOutput(kGuid), 0, deviceInfo(kInfoId), kStoredSeed, kMachineIdIdentity},
        SeedCase{"UnknownIdentifierMovesOnToRegistry", answer("UnKnOwN"), registryOutput(kGuid), 0,
                 deviceInfo(kInfoId), std::nullopt, kGuidIdentity},
        SeedCase{"AllZeroUuidMovesOnToRegistry", answer("00000000-0000-0000-0000-000000000000"),
                 registryOutput(kGuid), 0, deviceInfo(kInfoId), std::nullopt, kGuidIdentity},
        SeedCase{"BlankIdentifierMovesOnToRegistry", answer("   "), registryOutput(kGuid), 0,
                 deviceInfo(kInfoId), std::nullopt, kGuidIdentity},
        SeedCase{"FailingIdentifierMovesOnToRegistry", fails(), registryOutput(kGuid), 0,
                 deviceInfo(kInfoId), std::nullopt, kGuidIdentity},
        SeedCase{"RegistryGuidInUpperCaseGivesTheSameSeed", fails(),
                 registryOutput(kGuid.toUpper()), 0, deviceInfo(kInfoId), std::nullopt,
                 kGuidIdentity},
        SeedCase{"RegistryLineMatchedIgnoringCase", fails(), "    machineguid  reg_sz  " + kGuid, 0,
                 deviceInfo(kInfoId), std::nullopt, kGuidIdentity},
        SeedCase{"FailingRegistryToolIsSkipped", fails(), registryOutput(kGuid), 1,
                 deviceInfo(kInfoId), std::nullopt, kInfoIdentity},
        SeedCase{
            "RegistryOutputWithoutGuidIsSkipped", fails(),
            QString("ERROR: The system was unable to find the specified registry key or value."), 0,
            deviceInfo(kInfoId), std::nullopt, kInfoIdentity},
        SeedCase{"NoRegistryToolIsSkipped", fails(), std::nullopt, 0,
                 deviceInfo("  " + kInfoId.toUpper() + " "), std::nullopt, kInfoIdentity},
        SeedCase{"DeviceInfoWithoutIdFallsBackToStoredSeed", fails(), std::nullopt, 0,
                 deviceInfo("  "), kStoredSeed, kStoredSeedIdentity},
        SeedCase{"FailingDeviceInfoFallsBackToStoredSeed", answer("unknown"), std::nullopt, 0,
                 fails(), kStoredSeed, kStoredSeedIdentity}),
    [](const auto& info) { return std::string(info.param.label); });

// `printf '%s\n'` writes one argument per line, so the file shows the exact argument list: query,
// key path, /v, MachineGuid.
TEST_F(DeviceIdentity, RegistryToolIsAskedForTheMachineGuid) {
    installRegistryTool(registryOutput(kGuid));
    EXPECT_EQ(identity(), kGuidIdentity);
    QFile arguments(registryArgumentsFile());
    ASSERT_TRUE(arguments.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(arguments.readAll()),
              "query\nHKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Cryptography\n/v\nMachineGuid\n");
}

// Each plugin failure logs one line. The tool exiting with 5 and printing garbage adds none, so
// exactly two lines appear.
TEST_F(DeviceIdentity, FailingServicesAreLoggedAndTheRegistryIsSkippedSilently) {
    deviceIdAnswer = fails("identifier plugin broke");
    installRegistryTool("garbage", 5);
    deviceInfoAnswer = fails("info plugin broke");
    LogCapture log;
    identity();
    const QStringList lines = log.lines();
    ASSERT_EQ(lines.size(), 2) << log.text().toStdString();
    EXPECT_TRUE(lines[0].contains(
        "Device identifier failed, trying the fallback: identifier plugin broke"));
    EXPECT_TRUE(lines[1].contains("Device information fallback failed: info plugin broke"));
}

// A well-formed stored pair is returned as is. No plugin is asked and no fallback seed is written.
TEST_F(DeviceIdentity, ValidStoredIdentityIsUsedWithoutAskingTheMachine) {
    Preferences::instance().setString(DeviceUtils::kVirtualMacKey, "0A:00:00:00:00:01");
    Preferences::instance().setString(DeviceUtils::kDeviceKeyKey, "000123");
    deviceIdAnswer = answer(kMachineId);
    EXPECT_EQ(identity(), (Identity{"0A:00:00:00:00:01", "000123"}));
    EXPECT_EQ(deviceIdCalls + deviceInfoCalls, 0);
    EXPECT_FALSE(stored(DeviceUtils::kFallbackSeedKey));
}

// Deleting the stored MAC and changing the answer alters nothing. After the first call, the memory
// cache is used ahead of the file, and the plugin is not called again.
TEST_F(DeviceIdentity, LaterCallsUseTheCachedIdentity) {
    deviceIdAnswer = answer(kMachineId);
    EXPECT_EQ(identity(), kMachineIdIdentity);
    const int callsAfterFirst = deviceIdCalls;

    Preferences::instance().remove(DeviceUtils::kVirtualMacKey);
    deviceIdAnswer = answer(kGuid);
    EXPECT_EQ(identity(), kMachineIdIdentity);
    EXPECT_EQ(deviceIdCalls, callsAfterFirst);
}

struct StoredCase {
    const char* label;
    std::optional<QString> mac;
    std::optional<QString> key;
};

class DamagedStoredIdentity : public DeviceIdentity,
                              public ::testing::WithParamInterface<StoredCase> {};

// If either stored text is malformed or absent, both are derived again from the identifier and
// overwritten.
TEST_P(DamagedStoredIdentity, BothTextsAreDerivedAgainAndOverwritten) {
    if (GetParam().mac)
        Preferences::instance().setString(DeviceUtils::kVirtualMacKey, *GetParam().mac);
    if (GetParam().key)
        Preferences::instance().setString(DeviceUtils::kDeviceKeyKey, *GetParam().key);
    deviceIdAnswer = answer(kMachineId);
    EXPECT_EQ(identity(), kMachineIdIdentity);
    EXPECT_EQ(storedIdentity(), kMachineIdIdentity);
}

// The key must be exactly six ASCII digits and the MAC exactly six colon-separated upper-case
// pairs. Trailing line breaks, dashes, a seventh pair, lower case and non-ASCII digits all count
// as damage.
INSTANTIATE_TEST_SUITE_P(
    DeviceIdentity, DamagedStoredIdentity,
    ::testing::Values(
        StoredCase{"LowerCaseIdentifier", "c2:de:f8:1e:49:8e", "423200"},
        StoredCase{"FiveDigitKey", "C2:DE:F8:1E:49:8E", "42320"},
        StoredCase{"SevenDigitKey", "C2:DE:F8:1E:49:8E", "4232001"},
        StoredCase{"KeyWithTrailingLineBreak", "C2:DE:F8:1E:49:8E", "423200\n"},
        StoredCase{"IdentifierWithTrailingLineBreak", "C2:DE:F8:1E:49:8E\n", "423200"},
        StoredCase{"IdentifierOfSevenPairs", "C2:DE:F8:1E:49:8E:00", "423200"},
        StoredCase{"IdentifierWithDashes", "C2-DE-F8-1E-49-8E", "423200"},
        StoredCase{"KeyOfNonAsciiDigits", "C2:DE:F8:1E:49:8E", QString::fromUtf8("٤٢٣٢٠٠")},
        StoredCase{"IdentifierMissing", std::nullopt, "423200"},
        StoredCase{"KeyMissing", "C2:DE:F8:1E:49:8E", std::nullopt},
        StoredCase{"BothMissing", std::nullopt, std::nullopt}),
    [](const auto& info) { return std::string(info.param.label); });

// With every source failing, the regexes use `\A` and `\z`, so a trailing line break would fail
// them. The seed must be a random (version 4) UUID stored lower-case without braces. Deleting the
// stored pair after a restart must give the same identity from that seed, and the seed must stay
// unchanged.
TEST_F(DeviceIdentity, WithoutAnyMachineSourceARandomSeedIsKeptAndGivesTheSameIdentityAgain) {
    const Identity first = identity();
    EXPECT_TRUE(
        QRegularExpression("\\A(?:[0-9A-F]{2}:){5}[0-9A-F]{2}\\z").match(first.mac).hasMatch())
        << first.mac.toStdString();
    EXPECT_TRUE(QRegularExpression("\\A[0-9]{6}\\z").match(first.key).hasMatch())
        << first.key.toStdString();
    EXPECT_EQ(storedIdentity(), first);

    const std::optional<QString> seed = stored(DeviceUtils::kFallbackSeedKey);
    ASSERT_TRUE(seed);
    const QUuid uuid(*seed);
    EXPECT_EQ(uuid.version(), QUuid::Random);
    EXPECT_EQ(*seed, uuid.toString(QUuid::WithoutBraces).toLower());

    // Next start, with the stored identity deleted.
    restart();
    Preferences::instance().remove(DeviceUtils::kVirtualMacKey);
    Preferences::instance().remove(DeviceUtils::kDeviceKeyKey);
    EXPECT_EQ(identity(), first);
    EXPECT_EQ(stored(DeviceUtils::kFallbackSeedKey), seed);
}

TEST_F(DeviceIdentity, ConcurrentFirstCallsShareOneInitialisation) {
    // Every machine source fails, and not before all three calls have started:
    // two separate initialisations would each draw a random seed of their own.
    std::vector<MethodReply> held;
    // Once set, any later request fails at once instead of being held, so a second initialisation
    // could not stall the test.
    bool answering = false;
    deviceIdAnswer = [&](MethodReply reply) {
        if (answering) reply.error("UNAVAILABLE", "late failure");
        else held.push_back(reply);
    };
    auto mac1 = DeviceUtils::getVirtualMac();
    auto key1 = DeviceUtils::getDeviceKey();
    auto mac2 = DeviceUtils::getVirtualMac();
    // At least one request has reached the plugin before any reply, so all three calls started
    // while initialisation was pending.
    ASSERT_TRUE(kit::testing::waitUntil([&] { return !held.empty(); }));
    answering = true;
    for (MethodReply& reply : held) reply.error("UNAVAILABLE", "failure");
    const Identity first{runTask(std::move(mac1)), runTask(std::move(key1))};
    EXPECT_EQ(runTask(std::move(mac2)), first.mac);
    // One plugin call for three requests shows they shared one initialisation.
    EXPECT_EQ(deviceIdCalls, 1);
    EXPECT_EQ(storedIdentity(), first);
}

// The write error propagates as an exception. The next call, with a writable file, derives and
// stores the identity, so the failure is not cached.
TEST_F(DeviceIdentity, FailingPreferenceStoreFailsTheCallAndTheNextCallStartsAgain) {
    // A folder that cannot be created, even by root: a file stands in its way.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Preferences::openInstance(dir.filePath("blocker/preferences.json"));
    deviceIdAnswer = answer(kMachineId);

    EXPECT_THROW(runTask(DeviceUtils::getVirtualMac()), kit::storage::PreferencesWriteError);

    Preferences::openInstance(prefsPath());
    EXPECT_EQ(identity(), kMachineIdIdentity);
    EXPECT_EQ(storedIdentity(), kMachineIdIdentity);
}

// Builds a 32-byte all-zero digest with only the listed positions set.
QByteArray digestWith(std::initializer_list<std::pair<int, quint8>> bytes) {
    QByteArray digest(32, '\0');
    for (const auto& [at, value] : bytes) digest[at] = char(value);
    return digest;
}

// A second hex digit of 2, 6, A or E means the low two bits are binary 10: locally administered
// set, multicast clear. For example, 0x13 gives 0x12 and 0xFF gives 0xFE.
TEST(DeviceIdentityDerivation, FirstPairIsAlwaysALocallyAdministeredSingleAddress) {
    for (int byte = 0; byte < 256; ++byte) {
        const QString mac = DeviceUtils::virtualMacFromDigest(digestWith({{0, quint8(byte)}}));
        const int first = mac.left(2).toInt(nullptr, 16);
        EXPECT_TRUE(QString("26AE").contains(mac[1])) << mac.toStdString();
        EXPECT_EQ(first & 0xFC, byte & 0xFC) << "the upper six bits are the digest's";
    }
}

struct MacCase {
    QByteArray digest;
    const char* mac;
};

// All zero gives 02, the forced bit alone. Byte 6 (0xEE) is ignored, since only bytes 0 to 5 are
// used. 0x9a prints as 9A and 0x01 as 01.
TEST(DeviceIdentityDerivation, IdentifierIsSixUpperCasePairsWithLeadingZeros) {
    const MacCase cases[] = {
        {digestWith({}), "02:00:00:00:00:00"},
        {digestWith({{0, 0xFF}, {1, 0xAB}, {5, 0x0C}, {6, 0xEE}}), "FE:AB:00:00:00:0C"},
        {digestWith({{0, 0x13}, {2, 0x01}, {3, 0xF0}, {4, 0x9a}}), "12:00:01:F0:9A:00"},
    };
    for (const MacCase& c : cases) EXPECT_EQ(DeviceUtils::virtualMacFromDigest(c.digest), c.mac);
}

struct KeyCase {
    quint8 b6, b7, b8, b9;
    const char* key;
};

// Bytes 6 to 9 are read as a big-endian unsigned 32-bit number n, and the key is n % 900000 +
// 100000, always from 100000 to 999999. For example, 899999 gives 999999, while 900000 wraps to
// 100000.
TEST(DeviceIdentityDerivation, KeyIsBytesSixToNineMappedOntoSixDigits) {
    const KeyCase cases[] = {
        {0x00, 0x00, 0x00, 0x00, "100000"},
        {0xFF, 0xFF, 0xFF, 0xFF, "267295"},  // 4294967295 % 900000 + 100000
        {0x00, 0x0D, 0xBB, 0x9F, "999999"},  // 899999
        {0x00, 0x0D, 0xBB, 0xA0, "100000"},  // 900000
        {0x01, 0x00, 0x00, 0x00, "677216"},  // 16777216, most significant byte first
    };
    for (const KeyCase& c : cases) {
        // Bytes 5 and 10 are set to 0xFF to show that the neighbours of the range do not affect
        // the key.
        const QByteArray digest =
            digestWith({{6, c.b6}, {7, c.b7}, {8, c.b8}, {9, c.b9}, {5, 0xFF}, {10, 0xFF}});
        EXPECT_EQ(DeviceUtils::deviceKeyFromDigest(digest), c.key);
    }
}

}  // namespace
