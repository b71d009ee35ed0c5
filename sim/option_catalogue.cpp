// The option catalogue of the simulated firmware: every option it knows, how its instances are indexed, its width
// and its factory value.
#include "sim/option_catalogue.h"

#include "sim/option_store.h"

namespace sim {

namespace {

constexpr CatalogueShape SHARED = CatalogueShape::Shared;
constexpr CatalogueShape PORT = CatalogueShape::Port;
constexpr CatalogueShape PORT_BAR = CatalogueShape::PortBar;
constexpr CatalogueShape FUNCTION = CatalogueShape::Function;
constexpr CatalogueShape FUNCTION_BAR = CatalogueShape::FunctionBar;
constexpr CatalogueShape ELEMENTS = CatalogueShape::Elements;

// Options of the configuration table, then the facts the firmware keeps beside them: the multi-function
// capability (160) and the port configuration (301, set by the adapter's set-up).
const CatalogueOption options[] = {
    {312, PORT, 8, 0, 0x0}, {216, PORT, 16, 0, 0x1}, {1102, SHARED, 64, 0, 0x0}, {1103, SHARED, 64, 0, 0x0},
    {1104, SHARED, 64, 0, 0x0}, {1105, SHARED, 64, 0, 0x0}, {1106, SHARED, 64, 0, 0x0}, {1107, SHARED, 64, 0, 0x0},
    {1108, SHARED, 64, 0, 0x0}, {1109, SHARED, 64, 0, 0x0}, {1110, SHARED, 64, 0, 0x0}, {1111, SHARED, 64, 0, 0x0},
    {1112, SHARED, 64, 0, 0x0}, {1113, SHARED, 64, 0, 0x0}, {1114, SHARED, 64, 0, 0x0}, {1115, SHARED, 64, 0, 0x0},
    {1116, SHARED, 64, 0, 0x0}, {1117, SHARED, 64, 0, 0x0}, {1118, SHARED, 64, 0, 0x0}, {1119, SHARED, 64, 0, 0x0},
    {1120, SHARED, 64, 0, 0x0}, {1121, SHARED, 64, 0, 0x0}, {1122, SHARED, 64, 0, 0x0}, {1123, SHARED, 64, 0, 0x0},
    {1124, SHARED, 64, 0, 0x0}, {1125, SHARED, 64, 0, 0x0}, {1126, SHARED, 64, 0, 0x0}, {1127, SHARED, 64, 0, 0x0},
    {1128, SHARED, 64, 0, 0x0}, {1129, SHARED, 64, 0, 0x0}, {1130, SHARED, 64, 0, 0x0}, {1131, SHARED, 64, 0, 0x0},
    {1132, SHARED, 64, 0, 0x0}, {1133, SHARED, 64, 0, 0x0}, {1134, SHARED, 64, 0, 0x0}, {1135, SHARED, 64, 0, 0x0},
    {1199, SHARED, 32, 0, 0x0}, {1200, SHARED, 32, 0, 0x0}, {501, FUNCTION, 10, 0, 0x0}, {508, FUNCTION, 1, 0, 0x0},
    {502, FUNCTION, 10, 0, 0x0}, {509, FUNCTION, 1, 0, 0x0}, {666, SHARED, 1, 0, 0x0}, {507, FUNCTION, 1, 0, 0x0},
    {938, SHARED, 8, 0, 0xe4}, {155, PORT, 4, 0, 0x0}, {165, PORT, 6, 0, 0x1}, {204, PORT, 3, 0, 0x0},
    {201, PORT, 16, 0, 0x1}, {914, FUNCTION, 1, 0, 0x0}, {203, PORT, 4, 0, 0x0}, {804, FUNCTION, 28, 0, 0x0},
    {805, FUNCTION, 3, 0, 0x0}, {806, FUNCTION, 1, 0, 0x0}, {807, FUNCTION, 28, 0, 0x0}, {808, FUNCTION, 3, 0, 0x0},
    {809, FUNCTION, 1, 0, 0x0}, {171, SHARED, 1, 0, 0x0}, {926, SHARED, 1, 0, 0x0}, {934, SHARED, 1, 0, 0x0},
    {935, SHARED, 1, 0, 0x0}, {168, PORT, 2, 0, 0x0}, {172, SHARED, 1, 0, 0x0}, {920, SHARED, 1, 0, 0x0},
    {700, FUNCTION, 1, 0, 0x0}, {208, PORT, 1, 0, 0x0}, {401, SHARED, 1, 0, 0x0}, {166, SHARED, 1, 0, 0x0},
    {919, SHARED, 1, 0, 0x0}, {151, PORT, 1, 0, 0x0}, {917, SHARED, 1, 0, 0x0}, {918, SHARED, 1, 0, 0x0},
    {173, SHARED, 1, 0, 0x0}, {970, SHARED, 1, 0, 0x0}, {929, SHARED, 1, 0, 0x0}, {21, SHARED, 1, 0, 0x0},
    {205, PORT, 4, 0, 0x0}, {210, PORT, 4, 0, 0x0}, {913, FUNCTION, 1, 0, 0x0}, {209, PORT, 16, 0, 0x1},
    {328, PORT, 2, 0, 0x0}, {202, PORT, 16, 0, 0x1}, {164, SHARED, 1, 0, 0x0}, {851, SHARED, 16, 0, 0x0},
    {853, PORT, 16, 0, 0x0}, {269, PORT, 1, 0, 0x0}, {270, PORT, 1, 0, 0x0}, {689, FUNCTION, 16, 0, 0x0},
    {692, FUNCTION, 16, 0, 0x0}, {214, PORT, 1, 0, 0x0}, {903, FUNCTION, 2, 0, 0x0}, {108, SHARED, 10, 0, 0x1},
    {406, FUNCTION, 10, 0, 0x1}, {157, PORT, 5, 0, 0x1}, {152, PORT, 1, 0, 0x0}, {213, PORT, 1, 0, 0x0},
    {351, FUNCTION, 1, 0, 0x0}, {352, FUNCTION, 2, 0, 0x0}, {353, FUNCTION, 4, 0, 0x0}, {360, FUNCTION, 3, 0, 0x0},
    {358, FUNCTION, 1, 0, 0x0}, {357, FUNCTION, 16, 0, 0x0}, {361, FUNCTION, 3, 0, 0x0}, {359, FUNCTION, 4, 0, 0x0},
    {1, FUNCTION, 64, 0, 0x0}, {114, SHARED, 7, 0, 0x0}, {801, FUNCTION, 28, 0, 0x0}, {802, FUNCTION, 3, 0, 0x0},
    {803, FUNCTION, 1, 0, 0x0}, {163, SHARED, 25, 0, 0x0}, {939, SHARED, 16, 0, 0x0}, {119, SHARED, 1, 0, 0x0},
    {518, SHARED, 1, 0, 0x0}, {503, PORT, 8, 0, 0x1}, {404, FUNCTION, 16, 0, 0x0}, {20, SHARED, 1, 0, 0x0},
    {253, SHARED, 1, 0, 0x0}, {254, SHARED, 1, 0, 0x0}, {752, SHARED, 16, 0, 0x0}, {753, SHARED, 32, 0, 0x14},
    {754, SHARED, 1, 0, 0x0}, {755, SHARED, 32, 0, 0x14}, {756, SHARED, 32, 0, 0x0}, {757, SHARED, 16, 0, 0x0},
    {758, SHARED, 32, 0, 0x0}, {761, SHARED, 1, 0, 0x0}, {762, SHARED, 64, 0, 0x0}, {763, SHARED, 32, 0, 0x0},
    {764, SHARED, 32, 0, 0x0}, {765, SHARED, 32, 0, 0x0}, {769, SHARED, 12, 0, 0x0}, {771, SHARED, 64, 0, 0x0},
    {772, SHARED, 32, 0, 0x0}, {773, SHARED, 32, 0, 0x0}, {774, SHARED, 32, 0, 0x0}, {778, SHARED, 12, 0, 0x0},
    {780, SHARED, 64, 0, 0x0}, {781, SHARED, 32, 0, 0x0}, {782, SHARED, 32, 0, 0x0}, {783, SHARED, 32, 0, 0x0},
    {787, SHARED, 12, 0, 0x0}, {789, SHARED, 64, 0, 0x0}, {790, SHARED, 32, 0, 0x0}, {791, SHARED, 32, 0, 0x0},
    {792, SHARED, 32, 0, 0x0}, {796, SHARED, 12, 0, 0x0}, {798, SHARED, 1, 0, 0x0}, {799, SHARED, 4, 0, 0x0},
    {329, SHARED, 1, 0, 0x0}, {908, SHARED, 8, 0, 0x1}, {912, SHARED, 1, 0, 0x0}, {13, SHARED, 4, 0, 0x0},
    {19, SHARED, 1, 0, 0x1}, {657, SHARED, 4, 0, 0x0}, {901, SHARED, 8, 0, 0x0}, {902, SHARED, 8, 0, 0x0},
    {116, SHARED, 2, 0, 0x0}, {516, ELEMENTS, 8, 4, 0x0}, {517, SHARED, 8, 0, 0x0}, {519, FUNCTION, 16, 0, 0x0},
    {520, FUNCTION, 16, 0, 0x0}, {104, PORT_BAR, 12, 0, 0x1}, {1024, SHARED, 16, 0, 0x0}, {944, SHARED, 5, 0, 0x0},
    {161, SHARED, 1, 0, 0x0}, {810, FUNCTION, 28, 0, 0x0}, {811, FUNCTION, 3, 0, 0x0}, {812, FUNCTION, 1, 0, 0x0},
    {820, SHARED, 2, 0, 0x0}, {971, SHARED, 1, 0, 0x0}, {506, FUNCTION, 1, 0, 0x0}, {6, PORT, 16, 0, 0x0},
    {7, PORT, 16, 0, 0x0}, {457, PORT, 4, 0, 0x0}, {459, PORT, 4, 0, 0x0}, {813, FUNCTION, 8, 0, 0x0},
    {815, FUNCTION, 1, 0, 0x0}, {272, SHARED, 1, 0, 0x0}, {273, SHARED, 1, 0, 0x0}, {816, SHARED, 8, 0, 0x0},
    {4, PORT, 16, 0, 0x0}, {5, PORT, 16, 0, 0x0}, {403, FUNCTION_BAR, 12, 0, 0x0}, {128, ELEMENTS, 32, 4, 0x0},
    {129, ELEMENTS, 16, 2, 0x0}, {130, SHARED, 8, 0, 0x0},
    {160, SHARED, 8, 0, 0x1},
};

}  // namespace

const CatalogueOption* firmware_option_catalogue(size_t& count) {
    count = sizeof options / sizeof options[0];
    return options;
}

void add_catalogue_options(Adapter& adapter, int ports, int functions, uint8_t port_mode,
                           const std::vector<uint8_t>& mac) {
    size_t count = 0;
    const CatalogueOption* catalogue = firmware_option_catalogue(count);
    for (size_t k = 0; k < count; ++k) {
        const CatalogueOption& o = catalogue[k];
        const size_t bytes = (o.width + 7) / 8;
        std::vector<uint8_t> value(bytes, 0);
        for (size_t i = 0; i < bytes && i < 4; ++i) value[i] = static_cast<uint8_t>(o.factory >> (8 * i));
        uint16_t index[4] = {0, 0, 0, 0};
        switch (o.shape) {
            case CatalogueShape::Shared:
                set_option_value(adapter, o.num, 0, index, value);
                break;
            case CatalogueShape::Elements:
                for (uint16_t e = 0; e < o.elements; ++e) {
                    index[0] = e;
                    set_option_value(adapter, o.num, 1, index, value);
                }
                break;
            default: {
                const bool per_port = o.shape == CatalogueShape::Port || o.shape == CatalogueShape::PortBar;
                const bool bar = o.shape == CatalogueShape::PortBar || o.shape == CatalogueShape::FunctionBar;
                const int instances = per_port ? ports : functions;
                for (int i = 0; i < instances; ++i) {
                    index[0] = static_cast<uint16_t>(i);
                    index[1] = bar ? 2 : 0;
                    if (o.num == 1 && mac.size() == 6) {
                        // Each function's own MAC address: the adapter's with the last byte advanced.
                        std::vector<uint8_t> own = mac;
                        own[5] = static_cast<uint8_t>(own[5] + i);
                        value = {own[1], own[0], 0, 0, own[5], own[4], own[3], own[2]};
                    }
                    set_option_value(adapter, o.num, bar ? 2 : 1, index, value);
                }
            }
        }
    }
    const uint16_t none[4] = {0, 0, 0, 0};
    set_option_value(adapter, 301, 0, none, {port_mode});
}

}  // namespace sim
