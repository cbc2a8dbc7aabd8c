/*
 * Seals and opens small values with AES-256-GCM under a 32-byte key kept in a file. A call that
 * needs the key reads the file anew through GetKey, which finds the path, checks the file and, for
 * sealing only, makes it when it is missing. What was found is kept for LastKeyFileState in one
 * record for the whole process, so the next call from any thread replaces it. g_mutex guards that
 * record and the configured path, and is not held during file work.
 */
#include "platform/data_protection.h"

#include "platform/fd_io.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

constexpr uint8_t kMagic[4] = {0x00, 'Q', 'D', 'P'};
constexpr uint8_t kVersion = 1;
constexpr size_t kHeader = sizeof(kMagic) + 1;
constexpr size_t kNonce = 12;
constexpr size_t kTag = 16;
constexpr size_t kKey = 32;

std::mutex g_mutex;
std::string g_keyFile;

struct Key {
    uint8_t bytes[kKey] = {};
    // Runs on every way out of a function, early failures included, so no return has to wipe the
    // key itself.
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
};

KeyFileState g_lastState;  // under g_mutex

void NoteState(const KeyFileState& state)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_lastState = state;
}

// Reads the key: a regular file of the user's, readable by nobody else, of exactly kKey bytes.
// `state` says what is wrong with it otherwise.
bool LoadKey(const std::string& path, Key* key, KeyFileState* state)
{
    *state = KeyFileState();
    state->path = path;
    // O_NONBLOCK: a FIFO in the key's place must not hold the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // Saved first, because the lstat below may overwrite errno.
        const int e = errno;
        struct stat st = {};
        if (e == ENOENT || e == ENOTDIR) {
            // ENOTDIR counts as missing too: a parent in the path is not a folder, so no key can
            // be there.
            state->problem = KeyFileProblem::Missing;
        } else if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            state->problem = KeyFileProblem::NotRegular;  // a link or a folder, say
        } else {
            state->problem = KeyFileProblem::Unreadable;
            state->error = e;
        }
        return false;
    }
    struct stat st = {};
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the name is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        state->problem = KeyFileProblem::Unreadable;
        state->error = errno;
    } else {
        state->mode = static_cast<unsigned>(st.st_mode & 07777);
        state->owner = static_cast<unsigned>(st.st_uid);
        // The first failing check names the problem: another user's file with mode 0644 is
        // OtherOwner, not OpenToOthers. Of the user's own files, 0640 fails (0640 & 077 is 040),
        // while 0600 and 0400 pass.
        if (!S_ISREG(st.st_mode))
            state->problem = KeyFileProblem::NotRegular;
        else if (st.st_uid != ::geteuid())
            state->problem = KeyFileProblem::OtherOwner;
        else if ((st.st_mode & 077) != 0)
            state->problem = KeyFileProblem::OpenToOthers;
        else if (st.st_size != static_cast<off_t>(kKey))
            state->problem = KeyFileProblem::WrongSize;
    }
    if (state->problem == KeyFileProblem::None) {
        // Cleared so that a failed read that sets no errno is told from a real error and reported
        // as WrongSize.
        errno = 0;
        uint8_t extra = 0;
        if (!ReadFully(fd, key->bytes, kKey)) {
            state->problem = errno != 0 ? KeyFileProblem::Unreadable : KeyFileProblem::WrongSize;
            state->error = errno;
        } else if (::read(fd, &extra, 1) != 0) {
            state->problem = KeyFileProblem::WrongSize;  // exactly kKey bytes
        }
    }
    ::close(fd);
    return state->problem == KeyFileProblem::None;
}

void MakeParents(const std::string& path)
{
    // Starts at 1 to skip the root: "/a/b/key" tries "/a" and then "/a/b", never the file name.
    // Results are ignored because a folder that exists already fails too; one that could not be
    // made shows up when mkstemp fails.
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
        ::mkdir(path.substr(0, slash).c_str(), 0700);
}

// The key, made on first use: written to a private temporary file and linked into place, so
// that two programs starting at once end up with the same key and nobody sees half a key.
bool GetKeyNoted(bool create, Key* key, KeyFileState* state)
{
    const std::string path = DataProtectionKeyFile();
    if (path.empty()) {
        *state = KeyFileState();
        state->problem = KeyFileProblem::NoLocation;
        return false;
    }
    if (LoadKey(path, key, state))
        return true;
    // A key file that is there but unusable is never replaced: the values sealed with it would
    // be lost for good.
    if (!create || state->problem != KeyFileProblem::Missing)
        return false;
    const auto cannotCreate = [state](int error) {
        state->problem = KeyFileProblem::CannotCreate;
        state->error = error;
        return false;
    };
    MakeParents(path);
    Key fresh;
    // RAND_bytes reports failure through OpenSSL's own error queue, not errno, hence the fixed
    // EIO.
    if (RAND_bytes(fresh.bytes, static_cast<int>(kKey)) != 1)
        return cannotCreate(EIO);
    // Beside the final name, since a hard link cannot cross file systems.
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return cannotCreate(errno);
    errno = 0;
    // The fsync comes before the link, so that the key's final name does not appear before its
    // bytes have been flushed.
    const bool written = ::fchmod(fd, 0600) == 0 && WriteFully(fd, fresh.bytes, kKey) && ::fsync(fd) == 0;
    // Taken before close, which may change errno.
    const int writeError = errno;
    ::close(fd);
    // link fails with EEXIST when the name is taken, where rename would replace a key another
    // program has just made.
    const bool linked = written && ::link(temp.c_str(), path.c_str()) == 0;
    const int linkError = errno;
    const bool raced = written && !linked && linkError == EEXIST;  // another program made it first
    ::unlink(temp.c_str());
    if (!linked && !raced)
        return cannotCreate(written ? linkError : writeError);
    // Reads the key back from its final name instead of using `fresh`: after a lost race the other
    // program's key is the valid one, and it has to pass the same checks.
    return LoadKey(path, key, state);
}

bool GetKey(bool create, Key* key)
{
    KeyFileState state;
    const bool ok = GetKeyNoted(create, key, &state);
    // NoteState takes g_mutex, which is not recursive, so it must be called without that lock
    // held.
    NoteState(state);
    return ok;
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

}  // namespace

void SetDataProtectionKeyFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_keyFile = path;
}

std::string DataProtectionKeyFile()
{
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_keyFile.empty())
            return g_keyFile;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    // A relative value is passed over, here and for HOME, so the key's place never depends on the
    // working directory.
    if (config != nullptr && config[0] == '/')
        return std::string(config) + "/quillon/data-protection.key";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/')
        return std::string(home) + "/.config/quillon/data-protection.key";
    return std::string();
}

KeyFileState LastKeyFileState()
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_lastState;
}

bool IsProtectedData(const Bytes& data)
{
    // Looks at the magic only. A value that is cut short or has another version still counts as
    // protected, and UnprotectData then answers Failed.
    return data.size() >= sizeof(kMagic) && std::memcmp(data.data(), kMagic, sizeof(kMagic)) == 0;
}

bool ProtectData(const Bytes& plain, Bytes* protectedData)
{
    if (protectedData == nullptr)
        return false;
    // Emptied up front, so every later failure leaves no output. `plain` must therefore be a
    // different vector.
    protectedData->clear();
    Key key;
    if (!GetKey(true, &key))
        return false;
    // GCM does not pad: 10 plain bytes become 5 + 12 + 10 + 16 = 43, and an empty value takes 33.
    Bytes out(kHeader + kNonce + plain.size() + kTag);
    std::memcpy(out.data(), kMagic, sizeof(kMagic));
    out[sizeof(kMagic)] = kVersion;
    uint8_t* nonce = out.data() + kHeader;
    // A new nonce for each value: GCM loses its protection when one repeats under the same key.
    if (RAND_bytes(nonce, static_cast<int>(kNonce)) != 1)
        return false;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &n, out.data(), static_cast<int>(kHeader)) != 1)  // header as AAD
        return false;
    uint8_t* cipher = nonce + kNonce;
    // With nothing to encrypt this step is skipped; the tag still authenticates the header.
    if (!plain.empty() &&
        EVP_EncryptUpdate(ctx.get(), cipher, &n, plain.data(), static_cast<int>(plain.size())) != 1)
        return false;
    int tail = 0;
    // The tag exists only after the final step. In GCM that step writes no bytes, so it can be
    // pointed at the tag's place.
    if (EVP_EncryptFinal_ex(ctx.get(), cipher + plain.size(), &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTag), cipher + plain.size()) != 1)
        return false;
    *protectedData = std::move(out);
    return true;
}

UnprotectResult UnprotectData(const Bytes& data, Bytes* plain)
{
    if (plain == nullptr)
        return UnprotectResult::Failed;
    plain->clear();
    if (!IsProtectedData(data) || data.size() < kHeader + kNonce + kTag || data[sizeof(kMagic)] != kVersion) {
        NoteState(KeyFileState());  // the key has no part in this outcome
        return IsProtectedData(data) ? UnprotectResult::Failed : UnprotectResult::NotProtected;
    }
    Key key;
    // Never creates a key here: a new one could not open an old value, and the state would no
    // longer say Missing.
    if (!GetKey(false, &key))
        return UnprotectResult::Failed;
    const uint8_t* nonce = data.data() + kHeader;
    const uint8_t* cipher = nonce + kNonce;
    // Cannot wrap, as shorter data was turned away above; 43 bytes give 10.
    const size_t cipherSize = data.size() - kHeader - kNonce - kTag;
    Bytes out(cipherSize);
    // A copy, because the ctrl call takes a non-const pointer.
    Bytes tag(data.end() - kTag, data.end());
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int n = 0;
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.bytes, nonce) != 1 ||
        EVP_DecryptUpdate(ctx.get(), nullptr, &n, data.data(), static_cast<int>(kHeader)) != 1)
        return UnprotectResult::Failed;
    if (cipherSize > 0 &&
        EVP_DecryptUpdate(ctx.get(), out.data(), &n, cipher, static_cast<int>(cipherSize)) != 1)
        return UnprotectResult::Failed;
    int tail = 0;
    if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTag), tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), out.data() + cipherSize, &tail) != 1) {
        // The decrypted bytes are unproven until the tag matches, so they are wiped and `plain`
        // stays empty.
        OPENSSL_cleanse(out.data(), out.size());
        return UnprotectResult::Failed;
    }
    *plain = std::move(out);
    return UnprotectResult::Ok;
}

}  // namespace platform
