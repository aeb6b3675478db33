// Fixture of the layer check: behaviour that includes widgets.
#include "behaviour/Link.h"
#include "serial/TCWSerial.h"

#include <QLabel>
#include <QTimer>
#include <QtWidgets/QPushButton>
