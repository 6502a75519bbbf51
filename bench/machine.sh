# Sourced by the benchmark scripts: an emulated machine of their own in
# FOLDER/machine, its drive T: mapped to FOLDER (or to TARGET when given).
# usage: emulated_machine FOLDER [TARGET]
emulated_machine() {
    export XDG_DATA_HOME="$1/machine"
    mkdir -p "$XDG_DATA_HOME/velmora-install"
    echo "T: fixed ${2:-$1}" >"$XDG_DATA_HOME/velmora-install/drives"
}
