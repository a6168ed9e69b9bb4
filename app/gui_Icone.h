// The program's icon (a crescent and a check mark), drawn to the same geometry as
// data/marbelune.svg so that the window needs no image plugin.
#pragma once

#include <QIcon>

namespace marbelune {

QIcon IconeMarbelune();

}  // namespace marbelune
