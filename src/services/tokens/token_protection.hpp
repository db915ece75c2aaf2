#pragma once

// Protection of the OAuth tokens at rest. A stored token text is either "dpapi:" followed by the
// padded standard Base64 of a protected blob, or any other text, which is a token held in clear.
// (The prefix keeps the stored form that databases moved from the Windows build already carry.)
//
// In place of the Windows per-user data protection, the blob is sealed with AES-256-GCM under a
// random key of the user's own: 32 bytes in a file of mode 0600 inside a folder of mode 0700, kept
// apart from the database folder and made on the first protect. Whoever can read the user's files
// can read the key, exactly as with the Windows facility; a copy of the database alone reveals
// nothing. There is no built-in key.
//
// A key file or folder found open to others has its mode corrected before the key is used; one that
// cannot be corrected (or is not the user's, or the folder is a link) is not used: protecting fails
// and a stored form does not open.
//
// All functions are stateless and may run on any thread at once; no clear token or key is cached.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane {

inline constexpr std::string_view kProtectedPrefix = "dpapi:";
// Replaces the key's folder (tests).
inline constexpr const char* kTokenKeyDirEnv = "QUORVANE_KEY_DIR";

// The stored text for a token, or none when it cannot be protected (no key can be read or made);
// the caller then stores nothing.
std::optional<std::string> protect_token(std::string_view token);

// The token for a stored text. Never fails: a text without the exact prefix, with a rest that is not
// canonical padded Base64, or with a blob that does not open under this user's key (another key, a
// changed byte) comes back unchanged, prefix included. The opened bytes are read as UTF-8 with every
// malformed sequence replaced by U+FFFD.
std::string unprotect_token(std::string_view stored);

enum class ProtectDirection { Protect, Unprotect };
// The sealing itself, on bytes; none on any failure.
std::optional<std::string> dpapi_transform(std::string_view bytes, ProtectDirection direction);

// Standard Base64 (RFC 4648) with padding, no line breaks.
std::string base64_encode(std::string_view bytes);
// Accepts only the standard alphabet with canonical padding and zero trailing bits.
std::optional<std::string> base64_decode_strict(std::string_view text);

// The key file: $QUORVANE_KEY_DIR/token.key, else $XDG_DATA_HOME/quorvane-keys/token.key, else
// $HOME/.local/share/quorvane-keys/token.key; none when no folder can be named. The folder's name
// keeps it out of the application folder, whose files the interface may ask to read.
std::optional<std::filesystem::path> token_key_path();

// Puts the key's folder back to 0700 and the key file back to 0600 when they exist, are the user's own and are
// open to others (a copy, a restore, a lax umask), without reading the key or making anything. Run at every start
// of the window and of the command runner, so that a key left readable does not wait for its next use to be
// closed. Never fails: what cannot be corrected is refused by the next use, as above.
void secure_token_key_files();

}  // namespace quorvane
