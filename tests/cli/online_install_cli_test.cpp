// install -online through the real binary against a real HTTPS server on 127.0.0.1: the metadata lookup per
// adapter, the package download and install, every refused transfer, the rule for several adapters, and files of
// the package's name that are already in the folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/log.h"
#include "image/nvm_types.h"
#include "sim/reset_machine.h"
#include "tests/support/https_test_server.h"
#include "tests/support/install_setup.h"
#include "tests/support/sim_cli.h"
#include "update/online_download.h"

using namespace install_setup;

namespace {

const std::string kOldLog = log_line("224.1.30.0", "Success", 'F');
const std::string kBanner =
    "\nHalvorin Vantriska-P/Q/R firmware update and configuration utility version v225.0.130.0\n";
const std::string kHeaderA = "\nVantriska-Q Controller #1 at PCI Domain:0000 Bus:3b Dev:00\n\n";
const std::string kNotSupported = "This adapter is not supported for online firmware update.\n\n";
const std::string kInvalidPackage = "\nInvalid package file. Package installation failed.\n\n";
const std::string kGen8Package = "HVC1f3a1661.pkg";
const std::string kGen5Package = "HVC1f3a1641.pkg";

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string query_path(uint16_t device_id, uint16_t subsys_id = 0x8002) {
    char text[64];
    std::snprintf(text, sizeof text, "/docsearch/PCI-ID=1f3a:%04x:1f3a:%04x", device_id, subsys_id);
    return text;
}

// A metadata document as the search service writes it: one key a line.
std::string metadata(const std::string& version, const std::string& url) {
    return "{\n  \"Product\": \"Vantriska adapter firmware\",\n  \"Version\": \"" + version + "\",\n  \"URL\": \"" +
           url + "\",\n  \"Size\": \"1\"\n}\n";
}

// The certificates are made once for the whole test program.
const TestPki& pki() {
    static const TestPki shared;
    return shared;
}

class OnlineInstallCli : public SimCliTest {
protected:
    void SetUp() override {
        server_.reset(new HttpsTestServer(pki(), "server"));
        make_package(packages_, "gen8.pkg", "225.0.0.0", GEN8_DEVICE_ID);
        make_package(packages_, "gen5.pkg", "225.0.0.0", GEN5_DEVICE_ID);
        configure(*server_);
    }

    // Points the tool at `server` (or another port of its machine), trusting only the test authority. A transfer
    // that stalls is ended by the time-out, kept short where a stall is what a test shows.
    // A `host` of its own replaces the server's address; `more_lines` end the file.
    void configure(const HttpsTestServer& server, int port = 0, int timeout_seconds = kLongTimeout,
                   const std::string& host = "", const std::string& more_lines = "") {
        const std::string address =
            !host.empty() ? host : "127.0.0.1:" + std::to_string(port != 0 ? port : server.https_port());
        work_.write("qrelnvm.conf", std::string(QRELNVM_DEFAULT_CONF_TEXT) + "QREL_NVM_ONLINE_HOST=" + address +
                                        "\nQREL_NVM_ONLINE_CA_FILE=" + pki().ca_file() +
                                        "\nQREL_NVM_ONLINE_TIMEOUT=" + std::to_string(timeout_seconds) + "\n" +
                                        more_lines);
    }
    static constexpr int kLongTimeout = 120;
    static constexpr int kShortTimeout = 3;
    std::string package_file(const std::string& name) const { return packages_.file(name); }
    // The firmware took a staged package in: its version waits for the activation.
    bool installed(const std::string& adapter) {
        return !machine_after().find_adapter(adapter)->firmware.pending_package_version.empty();
    }
    // The files a download may leave: packages of the online name and temporary files.
    std::vector<std::string> download_leftovers() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(work_.path())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("HVC", 0) == 0 || name.find(".part") != std::string::npos) names.push_back(name);
        }
        return names;
    }

    TempDir packages_;
    std::unique_ptr<HttpsTestServer> server_;
};

}  // namespace

// Two of the adapters share a device id and so the download's file name: each is checked and installed with the
// package its own metadata names, the first also after the second's download replaced the file.
TEST_F(OnlineInstallCli, EachAdapterGetsThePackageItsMetadataNames) {
    sim::MachineBuilder builder;
    add_install_adapter(builder, 0, GEN8_DEVICE_ID, kOldLog);
    add_install_adapter(builder, 1, GEN5_DEVICE_ID, kOldLog);
    add_install_adapter(builder, 2, GEN8_DEVICE_ID, kOldLog, 8192, 0x8003);
    use_machine(builder);
    make_package(packages_, "gen8-8003.pkg", "225.0.1.0", GEN8_DEVICE_ID);
    // The second adapter's package is reached through one redirect.
    server_->set_routes({
        {query_path(GEN8_DEVICE_ID), {{"body", metadata("225.0.0.0", server_->url("/fw/gen8.pkg"))}}},
        {query_path(GEN5_DEVICE_ID), {{"body", metadata("225.0.0.0", server_->url("/moved/gen5.pkg"))}}},
        {query_path(GEN8_DEVICE_ID, 0x8003), {{"body", metadata("225.0.1.0", server_->url("/fw/gen8-8003.pkg"))}}},
        {"/moved/gen5.pkg", {{"location", "/fw/gen5.pkg"}}},
        {"/fw/gen8.pkg", {{"file", package_file("gen8.pkg")}}},
        {"/fw/gen5.pkg", {{"file", package_file("gen5.pkg")}}},
        {"/fw/gen8-8003.pkg", {{"file", package_file("gen8-8003.pkg")}}},
    });
    const RunResult r = run({"-y", "-online", "install"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_TRUE(contains(r.out, "Vantriska-Q Controller #1 will be updated to firmware version v225.0.0.0\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Controller #2 will be updated to firmware version v225.0.0.0\n")) << r.out;
    EXPECT_TRUE(contains(r.out, "Controller #3 will be updated to firmware version v225.0.1.0\n")) << r.out;
    EXPECT_EQ(server_->requests(),
              (std::vector<std::string>{"https " + query_path(GEN8_DEVICE_ID), "https /fw/gen8.pkg",
                                        "https " + query_path(GEN5_DEVICE_ID), "https /moved/gen5.pkg",
                                        "https /fw/gen5.pkg", "https " + query_path(GEN8_DEVICE_ID, 0x8003),
                                        "https /fw/gen8-8003.pkg"}));
    // Each adapter installed its own package, as downloaded: the two of one device id by their versions (the
    // firmware refuses another device's package); the shared name holds the last download.
    EXPECT_EQ(work_.read(kGen8Package), packages_.read("gen8-8003.pkg"));
    EXPECT_EQ(work_.read(kGen5Package), packages_.read("gen5.pkg"));
    sim::Machine after = machine_after();
    EXPECT_EQ(after.find_adapter("a0")->firmware.pending_package_version, "225.0.0.0");
    EXPECT_EQ(after.find_adapter("a1")->firmware.pending_package_version, "225.0.0.0");
    EXPECT_EQ(after.find_adapter("a2")->firmware.pending_package_version, "225.0.1.0");
    EXPECT_FALSE(work_.exists("hlvn_metadata.json"));  // deleted once the URL was read
    EXPECT_EQ(download_leftovers(), (std::vector<std::string>{kGen5Package, kGen8Package}))
        << "only the two packages, no temporary file";

    sim::Machine machine = machine_after();
    sim::reboot_machine(machine, false);
    std::string error;
    ASSERT_TRUE(sim::save_machine(machine_dir(), machine, error)) << error;
    const RunResult again = run({"-y", "-online", "install"});
    EXPECT_EQ(again.exit_code, 0) << again.out << again.err;
    EXPECT_TRUE(contains(again.out, "Vantriska-Q Controller #1 is already up-to-date")) << again.out;
    EXPECT_TRUE(contains(again.out, "Controller #2 is already up-to-date")) << again.out;
    EXPECT_TRUE(contains(again.out, "Controller #3 is already up-to-date")) << again.out;
    EXPECT_FALSE(contains(again.out, "is being updated")) << again.out;
}

TEST_F(OnlineInstallCli, RefusedTransfersLeaveNothingBehind) {
    sim::MachineBuilder builder;
    add_install_adapter(builder, 0, GEN8_DEVICE_ID, kOldLog);
    use_machine(builder);
    HttpsTestServer foreign(pki(), "foreign"), wrong_host(pki(), "wrong_host");
    const std::string metadata_path = query_path(GEN8_DEVICE_ID);
    const nlohmann::json package_route = {{"file", package_file("gen8.pkg")}};
    // The server answers the package's metadata with `package_url`; the extra routes come on top.
    auto routes_for = [&](const HttpsTestServer& server, const std::string& package_url, nlohmann::json extra) {
        nlohmann::json routes = {{metadata_path, {{"body", metadata("225.0.0.0", package_url)}}},
                                 {"/fw/gen8.pkg", package_route}};
        for (auto& item : extra.items()) routes[item.key()] = item.value();
        return routes;
    };
    struct Case {
        const char* label;
        HttpsTestServer* server;
        std::string package_url;
        nlohmann::json extra;
        int exit_code;
        std::string text;
        bool stalls = false;       // the transfer stalls: a short time-out ends it
        bool silent_host = false;  // the search service itself is the silent port
        std::string host = "";     // a host setting of its own
        std::string logged = "";   // a line the log must hold
        std::string more_lines = "";  // configuration lines after the settings
    };
    HttpsTestServer& s = *server_;
    const std::vector<Case> cases = {
        {"certificate of another authority", &foreign, foreign.url("/fw/gen8.pkg"), {}, 14, kNotSupported},
        {"certificate for another host name", &wrong_host, wrong_host.url("/fw/gen8.pkg"), {}, 14, kNotSupported},
        {"http package URL", &s, s.http_url("/fw/gen8.pkg"), {}, 4, kInvalidPackage},
        {"redirect to http", &s, s.url("/to-http"), {{"/to-http", {{"location", s.http_url("/fw/gen8.pkg")}}}}, 4,
         kInvalidPackage},
        {"redirect loop", &s, s.url("/loop"), {{"/loop", {{"location", "/loop"}}}}, 4, kInvalidPackage},
        {"package larger than the limit", &s, s.url("/huge"), {{"/huge", {{"stream", PACKAGE_SIZE_LIMIT + 1}}}}, 4,
         kInvalidPackage},
        {"metadata larger than the limit", &s, "", {{metadata_path, {{"stream", METADATA_SIZE_LIMIT + 1}}}}, 14,
         kNotSupported},
        {"server stops in the middle", &s, s.url("/half"), {{"/half", {{"truncate", package_file("gen8.pkg")}}}}, 4,
         kInvalidPackage},
        {"package server that sends nothing", &s, s.silent_url("/fw/gen8.pkg"), {}, 4, kInvalidPackage, true},
        {"package server that stops after the headers", &s, s.url("/stall"), {{"/stall", {{"stall", 20}}}}, 4,
         kInvalidPackage, true},
        {"search service that sends nothing", &s, "", {}, 14, kNotSupported, true, true},
        {"No Data available", &s, "", {{metadata_path, {{"body", "{\n  \"Result\": \"No Data available\"\n}\n"}}}},
         14, kNotSupported},
        {"package answered 404", &s, s.url("/missing.pkg"), {}, 4, kInvalidPackage},
        {"metadata answered 500", &s, "", {{metadata_path, {{"status", 500}}}}, 14, kNotSupported},
        {"metadata without a URL line", &s, "",
         {{metadata_path, {{"body", "{\n  \"Version\": \"225.0.0.0\"\n}\n"}}}}, 3, kInvalidPackage},
        // "https://", a host of 211 characters, "/docsearch/" and the 26 characters of the query make 256.
        {"metadata URL longer than 255 characters", &s, "", {}, 14, kNotSupported, false, false,
         std::string(211, 'h'), "qrelnvm_fetch_fw_version: metadata URL of 256 characters is longer than 255\n"},
        // The tail of a line longer than the reader's room is no setting: the service asked is the one of the
        // whole host line, not the plain http port the tail names.
        {"host setting in the tail of a long line", &s, "",
         {{metadata_path, {{"body", "{\n  \"Version\": \"225.0.0.0\"\n}\n"}}}}, 3, kInvalidPackage, false, false, "",
         "qrelnvm_log_init: line 16 of qrelnvm.conf is too long (over 255 characters), passed over\n",
         std::string(255, '#') + "QREL_NVM_ONLINE_HOST=127.0.0.1:" + std::to_string(s.http_port()) + "\n"},
    };
    for (const Case& c : cases) {
        HttpsTestServer& server = *c.server;
        server.set_routes(routes_for(server, c.package_url, c.extra));
        configure(server, c.silent_host ? server.silent_port() : 0, c.stalls ? kShortTimeout : kLongTimeout, c.host,
                  c.more_lines);
        const RunResult r = run({"-y", "-online", "install"});
        EXPECT_EQ(r.exit_code, exit_status(c.exit_code)) << c.label << "\n" << r.out << r.err;
        // Dots of the progress indicator may stand between the banner and the failure.
        ASSERT_EQ(r.out.rfind(kBanner, 0), 0u) << c.label << r.out;
        const std::string tail = kHeaderA + c.text;
        ASSERT_GE(r.out.size(), kBanner.size() + tail.size()) << c.label << r.out;
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.label << "\n" << r.out;
        EXPECT_EQ(r.out.substr(kBanner.size(), r.out.size() - kBanner.size() - tail.size()).find_first_not_of('.'),
                  std::string::npos)
            << c.label << r.out;
        EXPECT_EQ(r.err, "") << c.label;
        EXPECT_EQ(download_leftovers(), std::vector<std::string>()) << c.label;
        EXPECT_FALSE(installed("a0")) << c.label;
        EXPECT_TRUE(contains(work_.read("qrelnvm.log"), c.logged)) << c.label;
    }
    EXPECT_EQ(nvm_text(machine_dir(), "a0", NVM_TYPE_PKGLOG), kOldLog);
    // The loop was followed a bounded number of times: the first request and five redirects.
    int loop_requests = 0;
    for (const std::string& request : server_->requests()) loop_requests += request == "https /loop";
    EXPECT_EQ(loop_requests, 6);
}

// The transfer library is loaded only when a download starts; when it cannot be, nothing is asked of the network.
TEST_F(OnlineInstallCli, WithoutTheTransferLibraryNothingIsAsked) {
    sim::MachineBuilder builder;
    add_install_adapter(builder, 0, GEN8_DEVICE_ID, kOldLog);
    builder.add_fault("https.load_library", "libcurl.so.4");
    use_machine(builder);
    server_->set_routes({{query_path(GEN8_DEVICE_ID), {{"body", metadata("225.0.0.0", server_->url("/fw/gen8.pkg"))}}},
                         {"/fw/gen8.pkg", {{"file", package_file("gen8.pkg")}}}});
    const RunResult r = run({"-y", "-online", "install"});
    EXPECT_EQ(r.exit_code, exit_status(14)) << r.out << r.err;
    EXPECT_EQ(r.out, kBanner + kHeaderA + kNotSupported);
    EXPECT_EQ(server_->requests(), std::vector<std::string>());
    EXPECT_EQ(download_leftovers(), std::vector<std::string>());
    EXPECT_FALSE(installed("a0"));
    EXPECT_TRUE(contains(work_.read("qrelnvm.log"), "HTTPS library not available: libcurl.so.4"));
}

TEST_F(OnlineInstallCli, SeveralAdaptersGoOnUntilTheLastFails) {
    struct Case {
        const char* label;
        std::vector<bool> answered;  // whether the service knows each adapter
        int exit_code;
        std::vector<bool> installed;
    };
    const std::vector<Case> cases = {
        {"the first is unknown", {false, true, true}, 0, {false, true, true}},
        {"only the first is known", {true, false, false}, 0, {true, false, false}},
        {"none is known", {false, false, false}, 14, {false, false, false}},
    };
    for (const Case& c : cases) {
        sim::MachineBuilder builder;
        nlohmann::json routes = {{"/fw/gen8.pkg", {{"file", package_file("gen8.pkg")}}}};
        for (int a = 0; a < 3; ++a) {
            const uint16_t subsys = static_cast<uint16_t>(0x8001 + a);
            add_install_adapter(builder, a, GEN8_DEVICE_ID, kOldLog, 8192, subsys);
            if (c.answered[a])
                routes[query_path(GEN8_DEVICE_ID, subsys)] = {
                    {"body", metadata("225.0.0.0", server_->url("/fw/gen8.pkg"))}};
        }
        use_machine(builder);
        server_->set_routes(routes);
        const RunResult r = run({"-y", "-online", "install"});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.label << "\n" << r.out << r.err;
        for (int a = 0; a < 3; ++a)
            EXPECT_EQ(installed("a" + std::to_string(a)), c.installed[a]) << c.label << " adapter " << a;
        const bool failed = c.exit_code != 0;
        // The failure is told only for the last adapter, under its adapter number.
        EXPECT_EQ(contains(r.out, kNotSupported), failed) << c.label << r.out;
        if (failed) {
            EXPECT_EQ(r.out, kBanner + "\nVantriska-Q Controller #3 at PCI Domain:0000 Bus:3d Dev:00\n\n" +
                                 kNotSupported)
                << c.label;
        }
    }
}

TEST_F(OnlineInstallCli, FilesOfTheDownloadNamesAreNeverWrittenThrough) {
    sim::MachineBuilder builder;
    add_install_adapter(builder, 0, GEN8_DEVICE_ID, kOldLog);
    use_machine(builder);
    TempDir outside;
    outside.write("precious", "the user's own bytes");
    outside.write("notes", "the user's notes");
    const std::string metadata_path = query_path(GEN8_DEVICE_ID);
    auto plant_links = [&] {
        std::filesystem::remove(work_.file(kGen8Package));
        std::filesystem::create_symlink(outside.file("precious"), work_.file(kGen8Package));
        std::filesystem::create_symlink(outside.file("notes"), work_.file("hlvn_metadata.json"));
    };

    // A download that fails leaves the link in place and its target untouched.
    plant_links();
    server_->set_routes({{metadata_path, {{"body", metadata("225.0.0.0", server_->url("/half"))}}},
                         {"/half", {{"truncate", package_file("gen8.pkg")}}}});
    EXPECT_EQ(run({"-y", "-online", "install"}).exit_code, 4);
    EXPECT_TRUE(std::filesystem::is_symlink(work_.file(kGen8Package)));
    EXPECT_EQ(outside.read("precious"), "the user's own bytes");
    EXPECT_EQ(outside.read("notes"), "the user's notes");
    EXPECT_FALSE(installed("a0"));

    // A download that succeeds replaces the names by files of its own.
    std::filesystem::remove(work_.file("hlvn_metadata.json"));
    plant_links();
    server_->set_routes({{metadata_path, {{"body", metadata("225.0.0.0", server_->url("/fw/gen8.pkg"))}}},
                         {"/fw/gen8.pkg", {{"file", package_file("gen8.pkg")}}}});
    const RunResult r = run({"-y", "-online", "install"});
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(outside.read("precious"), "the user's own bytes");
    EXPECT_EQ(outside.read("notes"), "the user's notes");
    EXPECT_FALSE(std::filesystem::is_symlink(work_.file(kGen8Package)));
    EXPECT_EQ(work_.read(kGen8Package), packages_.read("gen8.pkg"));
    EXPECT_TRUE(installed("a0"));

    // A plain file of that name stays as it was when the download fails.
    work_.write(kGen8Package, "an older download");
    server_->set_routes({{metadata_path, {{"body", metadata("225.0.0.0", server_->url("/missing.pkg"))}}}});
    EXPECT_EQ(run({"-y", "-online", "install"}).exit_code, 4);
    EXPECT_EQ(work_.read(kGen8Package), "an older download");
}
