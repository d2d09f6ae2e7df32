#pragma once
#include <string>

namespace vz {

// The plain indexes of the user tables (sysindexes I, its table O1): neither statistics nor
// hypothetical, and not named like a constraint of their table. Shared by the capture and by
// the list of index columns, so that both see the same indexes.
inline std::string indexSelection() {
    return "from sysindexes I with (nolock)\r\n"
           "left join sysobjects O1  with (nolock) on (I.id=O1.ID)\r\n"
           "where I.indid > 0 and I.indid < 255 and INDEXPROPERTY(I.id, I.name, N'IsStatistics') = 0 and "
           "INDEXPROPERTY(I.id, I.name, N'IsHypothetical') = 0\r\n"
           " and I.name not in (select O.name from sysobjects O with (nolock) where O.parent_obj = I.id and "
           "OBJECTPROPERTY(O.id, N'isConstraint') = 1)\r\n"
           " and O1.xtype = 'U'";
}

}  // namespace vz
