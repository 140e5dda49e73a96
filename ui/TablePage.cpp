#include "TablePage.h"
