// A lower layer reaching up: the include check must name each of these.
#include <QString>

#include "../setup/Types.h"
#include "app/State.h"
#include "setup/Types.h"
