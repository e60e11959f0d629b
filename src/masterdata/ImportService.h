#pragma once

// Bulk loading of goods, trading units and employees from a worksheet: all rows or none,
// in one transaction. The three import dialogs hold the choices; this holds the rules.

#include "common/Currency.h"
#include "spreadsheet/SheetReader.h"

#include <QString>

#include <optional>

namespace vx {
class Tdm;
class Messages;
} // namespace vx

namespace vx::masterdata {

enum class ImportKind { Goods, Customs, Employees };

// The sheet column chosen in each mapping combo (empty: not mapped) and the fixed values.
struct GoodsImportMap {
    QString code, barcode, name, spec, unit, brand, color, inPrice, outPrice, hi, low, note;
    QString category; // "ID)name" as the category dialog gives it
    QString state;    // "启用" or "停用"
};

struct CustomImportMap {
    QString code, name, man, phone, addr, email, fax, url, bank, bankNo, tax, note;
    QString category;
    QString state; // "启用" or "停用"
};

struct EmployeeImportMap {
    QString code, name, phone, addr, date, note;
    QString sex;   // "男性", "女性" or "未知", for every row
    QString state; // "在职" or "离职"
    QString category;
};

struct ImportResult {
    enum class Outcome {
        Incomplete, // a mapping check failed: the dialog stays open and drops `combo` down
        Imported,   // every row written
        Refused,    // a row or the database refused: nothing written
    };
    Outcome outcome = Outcome::Refused;
    QString combo; // object name of the combo box the user has to fill (Incomplete)
    int rows = 0;  // rows written (Imported)
};

class ImportService {
public:
    // Messages go to dm.messages(); the operator and the number formats come from dm.
    explicit ImportService(Tdm& dm);

    ImportResult ImportGoods(const Sheet& sheet, const GoodsImportMap& map);
    ImportResult ImportCustoms(const Sheet& sheet, const CustomImportMap& map);
    ImportResult ImportEmployees(const Sheet& sheet, const EmployeeImportMap& map);

private:
    Tdm& m_dm;
};

// The value a price or quantity cell is stored as: its number rounded to `format` as that
// format shows it. None when the cell holds no number.
std::optional<Currency> ImportAmount(const SheetCell& cell, const QString& format);
// The preview of a cell in a column mapped to a price or quantity: the value that will be
// stored, or the cell's own text when it is not a number.
QString ImportPreviewText(const SheetCell& cell, const QString& format);

// The success notice of an import of `rows` rows.
QString ImportDoneText(int rows);

// A workbook for an import dialog; on failure the error box "错误，" + the reason.
std::optional<Workbook> OpenImportWorkbook(const QString& path, Messages& messages);

// The "导入帮助" text of a dialog (lines ended by CR LF).
QString ImportHelpText(ImportKind kind);
void ShowImportHelp(ImportKind kind, Messages& messages);

// The template workbook of an import beside the program (Excel/商品资料模板.xlsx ...),
// written on first use. Empty, with *error set, when it cannot be written.
QString ImportTemplatePath(const QString& appPath, ImportKind kind, QString* error = nullptr);
// Writes the template: the mapping titles as the first row, column formats for codes,
// prices and dates.
bool WriteImportTemplate(ImportKind kind, const QString& fileName, QString* error = nullptr);

} // namespace vx::masterdata
