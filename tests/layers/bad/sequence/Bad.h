#pragma once
// Fixture of the layer check: a plain C++ header that includes upwards and Qt.
#include "sequence/SequenceTable.h"
#include "ui/TForm1.h"

#include <QString>
