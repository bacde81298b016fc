// The game library's anchor: keeps hive_game a real archive while the game folders fill up.
namespace hive {
int GameLibraryAnchor() {
    return 0;
}
}  // namespace hive
