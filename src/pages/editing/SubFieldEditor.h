#pragma once

// The margin the page view keeps around a frame it scrolls into view.
inline constexpr int SubFieldViewMargin = 10;

// What the field editor asks of a sub-field editor frame that the manager's owner puts in
// place of the plain memo (OnBeforeOpenEditor). The frames live on a higher floor; the editor
// knows them only through this interface, so a call it makes is one the compiler checks. A
// custom control that does not implement it is shown and freed, and asked nothing.
class TSubFieldEditor {
public:
    virtual ~TSubFieldEditor();

    // Stores what the user typed; false when nothing changed or the values could not be
    // stored. The editor frees the frame either way.
    virtual bool StopEdit() = 0;
    // Reloads the controls from the document; false when that failed.
    virtual bool UpdateValues() = 0;
    // Shows or hides the field toolbar of the sub-field being edited.
    virtual void UpdateToolbar() = 0;
    // Opens the help of the sub-field being edited (the frame's field without one); true
    // when help was shown.
    virtual bool ExecHelp() = 0;
    // Zooms the frame with its page, in percent; one factor for both directions, as the
    // page view zooms. A frame larger than the view its page is scrolled in (less
    // SubFieldViewMargin each side) takes a smaller scale, so that the view shows it whole;
    // asked again at the same scale after the view's size changed, it fits itself again.
    virtual void SetScale(double Percent) = 0;
    // Makes the edit being typed in read-only or writable again.
    virtual void SetReadOnly(bool Value) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool Value) = 0;
};
