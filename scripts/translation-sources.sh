# Which source folders feed which translation base; sourced by the scripts
# that update and check the .ts files.
kv_translation_sources() {
  case "$1" in
    kvmeas) echo "lib/kvmeas lib/QTableViewHelpers" ;;
    kvmeasstudio) echo "src lib/QLedIndicator" ;;
    qttarvodialog) echo "lib/QtTarvoDialog" ;;
    qtdevifaceconfigdialog) echo "lib/QtDevIfaceConfigDialog" ;;
  esac
}
KV_TRANSLATION_BASES="kvmeasstudio kvmeas qttarvodialog qtdevifaceconfigdialog"
