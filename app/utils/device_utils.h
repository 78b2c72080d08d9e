#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace kit::storage {
class Preferences;
}

// The installation's identity on the playlist portal: a MAC-style identifier
// ("4A:1F:..", six upper-case hexadecimal pairs) and a 6-digit device key.
// Derived once from a machine seed, kept in the preference store and cached
// for the life of the process.
//
// Runs on the UI thread. Fails only when the preference store fails; nothing
// is cached then and the next call starts again.
class DeviceUtils {
public:
    // Preference keys.
    static constexpr const char* kVirtualMacKey = "virtual_mac_hw_v1";
    static constexpr const char* kDeviceKeyKey = "virtual_device_key_hw_v1";
    static constexpr const char* kFallbackSeedKey = "fallback_hardware_seed_v1";

    DeviceUtils() = delete;

    static QCoro::Task<QString> getVirtualMac();
    static QCoro::Task<QString> getDeviceKey();

    // The identity taken from a SHA-256 digest of salt and seed: bytes 0-5
    // with the group bit cleared and the locally administered bit set, and
    // bytes 6-9 as a big-endian number mapped onto 100000..999999.
    static QString virtualMacFromDigest(const QByteArray& digest);
    static QString deviceKeyFromDigest(const QByteArray& digest);

    // Drops the cached identity, so the next call reads the preference store
    // again, as a new process would.
    static void forgetCachedIdentity();

private:
    static QCoro::Task<void> _ensureIdentityInitialized();
    static QCoro::Task<void> _initializeIdentity();
    static QCoro::Task<QString> _getPersistentHardwareSeed(kit::storage::Preferences& preferences);
};
