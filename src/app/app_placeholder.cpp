namespace hive {
int AppLibraryAnchor() { return 0; }
}  // namespace hive
