// The page's side of the shell, as the C++ calls it (page.h). The state lives in SkyhopPage
// (page.js), which the page sets up before the program starts.
mergeInto(LibraryManager.library, {
  skyhop_page_open: function (caption, width, height) {
    SkyhopPage.open(UTF8ToString(caption), width, height);
  },
  skyhop_page_scale: function () {
    return SkyhopPage.scale();
  },
  skyhop_picture_find: function (name) {
    return SkyhopPage.findPicture(UTF8ToString(name));
  },
  skyhop_picture_width: function (picture) {
    return SkyhopPage.pictureSize(picture)[0];
  },
  skyhop_picture_height: function (picture) {
    return SkyhopPage.pictureSize(picture)[1];
  },
  skyhop_paint_begin: function (left, top, width, height) {
    SkyhopPage.paintBegin(left, top, width, height);
  },
  skyhop_paint_picture: function (picture, left, top, width, height) {
    SkyhopPage.paintPicture(picture, left, top, width, height);
  },
  skyhop_paint_end: function () {
    return SkyhopPage.paintEnd() ? 1 : 0;
  },
  skyhop_element_make: function (view, kind) {
    SkyhopPage.makeElement(view, kind);
  },
  skyhop_element_place: function (view, left, top, width, height) {
    SkyhopPage.placeElement(view, left, top, width, height);
  },
  skyhop_element_text: function (view, text) {
    SkyhopPage.elementText(view, UTF8ToString(text));
  },
  skyhop_element_hint: function (view, hint) {
    SkyhopPage.elementHint(view, UTF8ToString(hint));
  },
  skyhop_button_look: function (view, arrow) {
    SkyhopPage.buttonLook(view, arrow !== 0);
  },
  skyhop_element_focus: function (view) {
    SkyhopPage.focusElement(view);
  },
  skyhop_wake_in: function (ms) {
    SkyhopPage.wakeIn(ms);
  },
  skyhop_report: function (line) {
    console.error(UTF8ToString(line));
  },
});
