#pragma once
// IPopup: what the popup host needs of a popup, so it opens, closes and asks either
// kind alike.
namespace hive {

class IPopup {
  public:
    static constexpr const char* kTypeName = "IPopup";
    virtual ~IPopup() = default;
    // Opens (true) or closes (false) with the scale animation.
    virtual void EnablePopup(bool state) = 0;
    // Whether the popup counts as open; a popup never opened counts as open.
    virtual bool GetPopupState() const = 0;
};

}  // namespace hive
