/*
 * Holds compile-time string views that the commands copy into a std::string when they build an
 * answer or an authorization error.
 */
#pragma once

// The texts that the authorization commands answer with, shared by the code and its tests.

#include <string_view>

namespace quorvane::auth_text {

inline constexpr std::string_view kTokenObtained = "Token obtinut cu succes";
inline constexpr std::string_view kTokenSaved = "Token salvat cu succes";
// A poll does not reach this text, since poll_token checks for the access token first and answers
// with kTokensMissing.
inline constexpr std::string_view kNoAccessToken = "No access_token in response";
inline constexpr std::string_view kCannotProtect = "Tokenul nu poate fi protejat pentru stocare";
inline constexpr std::string_view kExpiryOutOfRange =
    "Durata de valabilitate a tokenului este in afara intervalului care poate fi stocat";
inline constexpr std::string_view kNoSessionToken = "Lipsa token de sesiune. Genereaza un link de autorizare nou.";
inline constexpr std::string_view kTokensMissing =
    "Sesiune completata dar tokenurile lipsesc. Reincercati autorizarea.";
inline constexpr std::string_view kExchangeAutomatic =
    "Exchange-ul se face automat prin server. Foloseste polling sau preia manual.";
inline constexpr std::string_view kNoRefreshToken = "Nu exista refresh token local. Reautorizati.";
// Used only when the relay's refusal carries no textual message of its own.
inline constexpr std::string_view kRefreshFailed = "Refresh failed";
// This and the next two accompany a successful revocation with the local row deleted; they differ
// in whether the relay was asked and what it answered.
inline constexpr std::string_view kRevokedNothing = "Token sters local (nu exista token de revocat pe server).";
inline constexpr std::string_view kRevokedAtServer = "Token revocat la ANAF si sters local.";
inline constexpr std::string_view kRevokedLocally = "Token negasit pe server, sters doar local.";

}  // namespace quorvane::auth_text
