# Sourced by ./run and ./test: installs the Debian 12 packages the project needs,
# only those that are missing, so that a second run costs one dpkg-query each.

# What building and running the two programs need; ./run installs only these.
BQ_BUILD_PACKAGES=(
  build-essential cmake ninja-build
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-translations-l10n pkg-config libspng-dev liblz4-dev
  libturbojpeg0-dev libgif-dev
  fonts-dejavu-core fonts-liberation2
)

# What the tests, benchmarks and fuzz runs need on top; ./test installs these as well.
BQ_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick x11-utils time
  desktop-file-utils dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
  clang libclang-rt-14-dev
  groff-base
)

# What the bench scripts need and ./test does not install: bench/guess_accuracy.sh
# ffmpeg's pixel formats and xxd's arrays; bench/lvgl_vs_converter.sh python3-png and
# python3-lz4 to run LVGL's own converter beside encode (the converter itself comes from
# LVGL's repository, named by LVGL_CONVERTER). By hand:
#   source tools/packages.sh && bq_ensure_packages "${BQ_BENCH_PACKAGES[@]}"
BQ_BENCH_PACKAGES=(
  ffmpeg xxd python3-png python3-lz4
)

# Prints those of the given packages that are not installed.
bq_missing_packages() {
  local package
  for package in "$@"; do
    dpkg-query -W -f='${Status}\n' "$package" 2>/dev/null | grep -q '^install ok installed$' \
      || echo "$package"
  done
}

# Installs those of the given packages that are missing.
bq_ensure_packages() {
  local missing
  mapfile -t missing < <(bq_missing_packages "$@")
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing missing packages: ${missing[*]}"
  local as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    as_root=(sudo)
  fi
  "${as_root[@]}" apt-get update
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# Configures a build directory (first argument) from a preset of CMakePresets.json (second
# argument) with further options; a person types the same with `cmake --preset NAME`.
bq_configure() {
  local dir=$1
  local preset=$2
  shift 2
  cmake --preset "$preset" -B "$dir" "$@"
}
