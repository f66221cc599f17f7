#include "objects/KROObjectTypes.h"
