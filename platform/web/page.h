#pragma once
// Web: the page's side of the shell (platform/web/library_page.js), as C++ calls it. Everything
// the shell does to the document and the canvas goes through here.

#include <emscripten.h>

extern "C" {
// The form's area: the page's title, the area's starting size in CSS pixels.
void skyhop_page_open(const char* caption, int width, int height);
double skyhop_page_scale();

int skyhop_picture_find(const char* name);
int skyhop_picture_width(int picture);
int skyhop_picture_height(int picture);

// One damaged rectangle of the canvas, in device pixels: begin clips to it and fills it with the
// form's colour, the pictures that reach into it are drawn in order, end lifts the clip and says
// whether all of it was drawn (0: a drawing call failed, and the page has reported it).
void skyhop_paint_begin(int left, int top, int width, int height);
void skyhop_paint_picture(int picture, int left, int top, int width, int height);
int skyhop_paint_end();

// The controls that are elements of the page, above the canvas, in creation order.
enum SkyhopElementKind { kSkyhopLabel = 0, kSkyhopButton = 1 };
void skyhop_element_make(int view, int kind);
void skyhop_element_place(int view, double left, double top, double width, double height);
void skyhop_element_text(int view, const char* text);
void skyhop_element_hint(int view, const char* hint);
void skyhop_button_look(int view, int arrow);
void skyhop_element_focus(int view);

// Calls skyhop_wake() once, ms from now, replacing any wake-up asked for before; it keeps its
// time while the page is hidden.
void skyhop_wake_in(double ms);

void skyhop_report(const char* line);
}
