#pragma once

#include "platform/screen_grabber.h"

#include <QString>

#include <memory>

// One image of the whole root window (every monitor). MIT-SHM with one shared segment kept for
// the life of the grabber takes about 0.3 ms for 1920 x 1080, where XGetImage takes 60 to 90 ms
// and a fresh segment per grab about 30 ms; XGetImage remains the fallback without MIT-SHM.
// Safe to call from several threads: grabs are serialised.
std::shared_ptr<ScreenGrabber> make_x11_screen_grabber(QString *failure);
