#!/usr/bin/env bash
# Installs the Debian packages the program and its tests need (idempotent).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config
    libsqlite3-dev nlohmann-json3-dev libgtest-dev libssl-dev libcurl4-openssl-dev libbrotli-dev
    sqlite3 python3
    libgtk-3-dev libwebkit2gtk-4.1-dev libfontconfig-dev webkit2gtk-driver xvfb xauth
    libexpat1-dev libzip-dev libfreexl-dev zlib1g-dev
    clang libclang-rt-14-dev clang-format llvm
    libxml2-utils default-jre-headless libsaxonhe-java
    poppler-utils
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# The interface is built with Node (20.19 or later); a machine that already has one keeps it.
command -v node >/dev/null || missing+=(nodejs npm)
if ((${#missing[@]})); then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
