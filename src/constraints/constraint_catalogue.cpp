#include "constraints/constraint_catalogue.h"

#include <exception>

#include "constraints/command_timeout.h"
#include "constraints/index_selection.h"
#include "db/transaction.h"
#include "run/progress.h"
#include "run/run_state.h"
#include "support/log.h"
#include "support/name_compare.h"
#include "support/sql_helpers.h"
#include "support/text_utils.h"

namespace vz {

namespace {

const std::string CRLF = "\r\n";
// CR LF and the indentation that the captured statements carry before their column lists.
const std::string kBreak8 = "+CHAR(13)+CHAR(10)+'        ";
const std::string kBreak12 = "+CHAR(13)+CHAR(10)+'            ";

// ",col2,col3..." of a key: the second to sixteenth column, each only when present.
std::string laterColumns(const std::string& columnOf, bool greaterThanEmpty) {
    std::string out;
    for (int n = 2; n <= 16; ++n) {
        const std::string column = columnOf + std::to_string(n) + ")";
        out += greaterThanEmpty
                   ? "+case when " + column + " > '' then ','+" + column + " else '' end"
                   : "+isnull(','+" + column + ",'')";
    }
    return out;
}

std::string indexQuery() {
    return "select NAZEV=I.name,TABULKANAZEV=O1.name,SLOUPEC_DEFAULT='',TYP='IX',PORADI=0," + CRLF +
           " SQLPRIKAZ='CREATE '+case when I.status = 3 then 'UNIQUE' when (I.status & 16) <> 0 then 'clustered' else '' end" +
           "+' INDEX '+I.name+' ON '+O1.name+'('+index_col(O1.name, I.indid, 1)" +
           laterColumns("index_col(O1.name, I.indid, ", true) + "+') ON [PRIMARY]'" + CRLF + indexSelection();
}

std::string keyQuery() {
    return "select NAZEV=I.CONSTRAINT_NAME,TABULKANAZEV=O.name,SLOUPEC_DEFAULT='',TYP='U',PORADI=1," + CRLF +
           " SQLPRIKAZ='ALTER TABLE '+I.TABLE_NAME+' ADD CONSTRAINT '+I.CONSTRAINT_NAME" +
           "+case when X.indid = 1 then ' PRIMARY KEY ' else ' UNIQUE ' end" +
           "+case when X.indid = 1 then ' CLUSTERED ' else '' end" + kBreak8 + "('+index_col(I.TABLE_NAME, X.indid, 1)" +
           laterColumns("index_col(I.TABLE_NAME, X.indid, ", false) + kBreak8 + ") ON [PRIMARY] '" + CRLF +
           "from INFORMATION_SCHEMA.constraint_table_usage I" + CRLF +
           "join sysindexes x on (x.name = I.CONSTRAINT_NAME)" + CRLF +
           "join sysconstraints c on (c.constid = Object_ID(I.Constraint_name))" + CRLF +
           "join sysfilegroups f on (f.groupid = x.groupid)" + CRLF +
           "join SYSOBJECTS O on (O.ID  = X.ID)" + CRLF +
           "where c.status & ltrim(str(convert(int, 0x0f))) in (1,2) and O.type = 'U'";
}

std::string checkQuery() {
    return "select NAZEV=OBJECT_NAME(T.ID),TABULKANAZEV=OBJECT_NAME(C.ID),SLOUPEC_DEFAULT='',TYP='Check',PORADI=2," + CRLF +
           " SQLPRIKAZ=case when exists(select 1 from dbo.syscomments t2 with (nolock) where t2.id = t.id and t2.colid > 1)"
           " then NULL else 'ALTER  TABLE ['+OBJECT_NAME(C.ID)+'] ADD CONSTRAINT ['+OBJECT_NAME(T.ID)+'] CHECK '+t.text end" +
           CRLF + "from dbo.syscomments t  with (nolock), dbo.sysconstraints c with (nolock)" + CRLF +
           "where t.id = c.constid and c.status & 0x0f = 4 and t.colid = 1";
}

std::string foreignKeyQuery() {
    return "select NAZEV=I.CONSTRAINT_NAME,TABULKANAZEV=I.TABLE_NAME,SLOUPEC_DEFAULT='',TYP='FK',PORADI=3," + CRLF +
           " SQLPRIKAZ='ALTER TABLE '+I.TABLE_NAME+' ADD CONSTRAINT '+I.CONSTRAINT_NAME+' FOREIGN KEY '" + kBreak8 +
           "('+col_name(r.fkeyid, r.fkey1)" + laterColumns("col_name(r.fkeyid, r.fkey", false) +
           "+') REFERENCES '+object_name(r.rkeyid)+' ( '+col_name(r.rkeyid, r.rkey1)" +
           laterColumns("col_name(r.rkeyid, r.rkey", false) + "+') '" +
           "+case when OBJECTPROPERTY( c.constid, N'CnstIsDeleteCascade')=1 then ' ON DELETE CASCADE ' else '' end" +
           "+case when OBJECTPROPERTY( c.constid, N'CnstIsUpdateCascade')=1 then ' ON UPDATE CASCADE ' else '' end+' '" +
           CRLF + "from INFORMATION_SCHEMA.constraint_table_usage I" + CRLF +
           "left join sysconstraints c on (c.constid = Object_ID(I.Constraint_name))" + CRLF +
           "left join sysreferences r on r.constid = c.ConstID" + CRLF +
           "where c.status & ltrim(str(convert(int, 0x0f))) in (3)";
}

std::string defaultQuery() {
    return "select NAZEV=object_name(c.cdefault),TABULKANAZEV=o.name,SLOUPEC_DEFAULT=c.name,TYP='FK',PORADI=3," + CRLF +
           " SQLPRIKAZ='ALTER TABLE '+o.name+' ADD CONSTRAINT '+object_name(c.cdefault)+' DEFAULT '+t.text" + kBreak12 +
           "FOR '+c.name+' '" + CRLF + "from dbo.syscolumns c" + CRLF +
           "left outer join dbo.syscomments t on t.id = c.cdefault and t.colid = 1" + CRLF +
           "left outer join dbo.sysobjects o on o.id = c.id" +
           " and not exists (select * from dbo.syscomments where id = c.cdefault and colid = 2)" + CRLF +
           "where o.xtype = 'U' and c.cdefault is not null and OBJECTPROPERTY(c.cdefault, N'IsDefaultCnst') <> 0";
}

}  // namespace

const std::string& ConstraintCatalogue::ADC_NatahniConstraints_Data() {
    static const std::string text =
        "DELETE xInstal ..[REI_CONSTRAINTS_Data]" + CRLF + CRLF +
        "INSERT INTO xInstal ..[REI_CONSTRAINTS_Data] ([NAZEV],TABULKANAZEV,SLOUPEC_DEFAULT,[TYP],[PORADI],[SQLPRIKAZ])" +
        CRLF + indexQuery() + CRLF + "UNION ALL" + CRLF + keyQuery() + CRLF + "UNION ALL" + CRLF + checkQuery() + CRLF +
        "UNION ALL" + CRLF + foreignKeyQuery() + CRLF + "UNION ALL" + CRLF + defaultQuery() + CRLF +
        "order by PORADI,NAZEV";
    return text;
}

void ConstraintCatalogue::Natahniconstraints() {
    progress_.phaseStarted({Phase::ConstraintCapture});
    const std::string command =
        _ReplaceText(ADC_NatahniConstraints_Data(), "xInstal", quoteIdentifier(state_.FNAZEVINSTAL), "U");
    db::Connection& data = *state_.target.ADC_data;
    try {
        CommandTimeout timeout(data, 3000);
        // The delete and the insert stand or fall together: a failed insert must not leave the
        // catalogue empty.
        db::Transaction transaction(data);
        data.execute(command);
        transaction.commit();
    } catch (const db::ConnectionLostError&) {
        throw;   // the run stops on it as a lost connection
    } catch (const std::exception& e) {
        throw ConstraintCaptureError(e.what());
    }
    progress_.phaseEnded({Phase::ConstraintCapture});
}

void ConstraintCatalogue::openAds_Default() {
    adsDefault_ = sql_._SQLOpen(*state_.ADC_INSTAL,
                                    "select NAZEV,TABULKANAZEV,SLOUPEC_DEFAULT FROM REI_CONSTRAINTS_DATA where PORADI = 3");
}

void ConstraintCatalogue::closeAds_Default() { Nuluj(adsDefault_); }

std::string ConstraintCatalogue::defaultConstraintName(const std::string& table, const std::string& column) {
    if (!adsDefault_) return {};
    const int nazev = adsDefault_->fieldIndex("NAZEV"), tabulka = adsDefault_->fieldIndex("TABULKANAZEV"),
              sloupec = adsDefault_->fieldIndex("SLOUPEC_DEFAULT");
    if (nazev < 0 || tabulka < 0 || sloupec < 0) return {};
    for (const auto& row : adsDefault_->allRows())
        if (sameName(row[static_cast<std::size_t>(tabulka)].asString(), table) &&
            sameName(row[static_cast<std::size_t>(sloupec)].asString(), column))
            return row[static_cast<std::size_t>(nazev)].asString();
    return {};
}

}  // namespace vz
