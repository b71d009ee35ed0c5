// The classes of the driver's WMI namespace: methods with their parameters and CIM types, and properties.
#pragma once

#include <string>
#include <vector>

namespace sim {

enum class CimType { UInt8, UInt16, UInt32, Boolean, String, Bytes };

struct CimParam {
    std::string name;
    CimType type;
};

struct CimMethod {
    std::string name;
    std::vector<CimParam> in;   // in the order the tool puts them
    std::vector<CimParam> out;  // in the order the tool reads them
};

struct CimClass {
    std::string name;
    std::vector<CimMethod> methods;
    std::vector<CimParam> properties;
};

const std::vector<CimClass>& wmi_schema();
const CimClass* find_wmi_class(const std::string& name);
const CimMethod* find_wmi_method(const CimClass& klass, const std::string& name);

}  // namespace sim
