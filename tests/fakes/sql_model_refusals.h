#pragma once
#include <stdexcept>
#include <string>
#include <vector>

namespace vz::test::model {

// One error record as the server raises it and the ODBC driver hands it over.
struct Refusal {
    long number = 0;
    int severity = 16;
    std::string sqlState;   // as the driver maps the number
    std::string message;    // the server's text, without the driver's prefix
};

// A statement the server refuses. `abortsBatch`: the rest of the batch is not run (conversion
// errors and syntax errors); otherwise only the statement ends and the batch goes on.
class RefusalError : public std::runtime_error {
public:
    RefusalError(std::vector<Refusal> records, bool abortsBatch)
        : std::runtime_error(records.empty() ? std::string() : records.front().message),
          records_(std::move(records)), abortsBatch_(abortsBatch) {}
    const std::vector<Refusal>& records() const { return records_; }
    bool abortsBatch() const { return abortsBatch_; }

private:
    std::vector<Refusal> records_;
    bool abortsBatch_;
};

namespace refuse {

RefusalError syntaxNear(const std::string& tokenText, bool keyword);
RefusalError invalidObject(const std::string& name);
RefusalError invalidColumn(const std::string& name);
RefusalError objectExists(const std::string& name);
RefusalError cannotDropTable(const std::string& name);
RefusalError columnNotInTable(const std::string& column, const std::string& table);
RefusalError dependentObjects(const std::string& statement, const std::string& column,
                              const std::vector<std::pair<std::string, std::string>>& dependents);
RefusalError notNullColumnOnRows(const std::string& column, const std::string& table);
RefusalError nullIntoNotNull(const std::string& column, const std::string& qualifiedTable, const std::string& verb);
RefusalError conversionFailed(const std::string& sourceType, const std::string& value, const std::string& targetType);
RefusalError convertingDataType(const std::string& sourceType, const std::string& targetType);
RefusalError arithmeticOverflow(const std::string& sourceType, const std::string& targetType);
RefusalError truncated();
RefusalError truncatedIn(const std::string& qualifiedTable, const std::string& column, const std::string& value);
RefusalError compatibilityLevel(std::vector<int> validLevels);
RefusalError commitWithoutBegin();
RefusalError rollbackWithoutBegin();
RefusalError identityInsertOff(const std::string& table);
RefusalError computedColumn(const std::string& column);
RefusalError rowversionColumn();
RefusalError referencedObject(const std::string& verb, const std::string& name, const std::string& by);
RefusalError constraintConflict(const std::string& statement, const std::string& kind, const std::string& constraint,
                                const std::string& database, const std::string& qualifiedTable,
                                const std::string& column);
RefusalError notAConstraint(const std::string& name);
RefusalError noIdentityProperty(const std::string& table);
RefusalError indexNotFound(const std::string& index, const std::string& table);
RefusalError indexExists(const std::string& index, const std::string& table);
RefusalError databaseNotFound(const std::string& name);
RefusalError identityInsertElsewhere(const std::string& onTable, const std::string& requested);
RefusalError duplicateKey(const std::string& constraint, const std::string& qualifiedTable);

}  // namespace refuse

}  // namespace vz::test::model
