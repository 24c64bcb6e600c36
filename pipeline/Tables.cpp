/*
 * Builds the shared tables at the first call to tables().
 */
#include "Tables.h"

namespace qova {

ModelTables& tables()
{
    static ModelTables the_tables;
    return the_tables;
}

}  // namespace qova
