#pragma once
#include "graph/Plot.h"
