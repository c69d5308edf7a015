#pragma once

#include <QIcon>

// The application's icon: a satellite dish over a channel list, drawn at the
// usual sizes so that it needs no image files.
QIcon ChanForgeIcon();
