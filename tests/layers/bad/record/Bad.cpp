// Fixture of the layer check: an observer that reaches past the events into the link and
// the serial control, and a widget.
#include "behaviour/Events.h"
#include "behaviour/Link.h"
#include "record/RunPlan.h"
#include "serial/TCWSerial.h"

#include <QFile>
#include <QWidget>
