// The help pages of the commands 25 to 49.
#include "frontend/help_pages.h"

namespace {

// pci_eye_scope
const char* const help_page_25 =
    "\n"
    "DESCRIPTION\n"
    "        Display the PCI EyeScope test result along with Horizontal, Vertical margin values and PCIe link rating.\n"
    "        In case of full EyeScope query, eye plot is displayed. By default PCI EyeScope is plotted with BER \"1e-8\".\n"
    "        Supported Target BER values are \"1e-8\", \"1e-9\", \"1e-10\", \"1e-11\", \"1e-12\"\n"
    "        This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> pci_eye_scope <PCI Lane Number>\n"
    "        qrelnvm -dev=<interface name> pci_eye_scope full_eye <PCI Lane number> [<Target BER>]\n"
    "        qrelnvm -dev=<interface name> pci_eye_scope stop";

// prbs_test
const char* const help_page_26 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to configure and run PRBS test on a given port.\n"
    "        The test can be run on a port or per lane with a specific polynomial.\n"
    "        This function will be used in port interface debug to analyze quality of link.\n"
    "        Note:\n"
    "        1) The interface(s) should be fully initialized prior to the testing.\n"
    "        2) During the testing, there should not be any queries or configs sent to the card.\n"
    "        \"ifdown\" the interface(s) is recommended.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> prbs_test <enable/disable>\n"
    "        qrelnvm -dev=<interface name> prbs_test <enable> [prbs_mode <value> rx_lane_mask <value> tx_lane_mask <value> duration <value in seconds>]\n"
    "        qrelnvm -dev=p7p1 prbs_test disable\n"
    "        qrelnvm -dev=p7p1 prbs_test enable\n"
    "        qrelnvm -dev=p7p1 prbs_test enable prbs_mode PRBS31 rx_lane_mask 3 tx_lane_mask 3 duration 10\n"
    "            prbs_mode    : PRBS polynomial. Valid values are PRBS7, PRBS9, PRBS11, PRBS15, PRBS23, PRBS31 and PRBS58.\n"
    "            rx_lane_mask : Mask of the receive lanes to test, one bit per lane.\n"
    "            tx_lane_mask : Mask of the transmit lanes to test, one bit per lane.\n"
    "            duration     : Duration of the test in seconds.\n"
    "            Without the optional parameters the test runs with PRBS31 on all lanes.\n"
    "            disable      : Stop the PRBS test.";

// add_ntuple_filter
const char* const help_page_27 =
    "\n"
    "DESCRIPTION\n"
    "        Add ntuple flow filter for the specified MAC and destination port.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device_interface name> add_ntuple_filter <MAC> <dest_port> <dst_port_mask> <VF_id> <ip_type>\n"
    "        Example        : qrelnvm -dev=p7p1 add_ntuple_filter 00-01-02-03-04-a3 1023 0xFFFF 0 1\n"
    "            MAC           : Destination MAC address of the flow, six hexadecimal pairs separated by '-'.\n"
    "            dest_port     : Destination port number of the flow.\n"
    "            dst_port_mask : Mask applied to the destination port.\n"
    "            VF_id         : Id of the virtual function that receives the flow.\n"
    "            ip_type       : IP type of the flow:\n"
    "                            0 - IPv4\n"
    "                            1 - IPv6\n"
    "            A filter added with this command is released with free_ntuple_filter and its filter id.";

// free_ntuple_filter
const char* const help_page_28 =
    "\n"
    "DESCRIPTION\n"
    "        Free ntuple flow filter for the specified filter id.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device_interface name> free_ntuple_filter <filter_id>\n"
    "            filter_id : Id of the ntuple filter returned by add_ntuple_filter.";

// restore_factory_defaults
const char* const help_page_29 =
    "\n"
    "DESCRIPTION\n"
    "        Restores NVM configuration to factory defaults. This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> restore_factory_defaults";

// loopback
const char* const help_page_30 =
    "\n"
    "DESCRIPTION\n"
    "        Configure different loopback modes i.e. phy loopback, mac loopback and external loopback\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> loopback phy_remote\n"
    "        qrelnvm -dev=<device interface name> loopback phy_local\n"
    "        qrelnvm -dev=<device interface name> loopback mac_local\n"
    "        qrelnvm -dev=<device interface name> loopback external\n"
    "        qrelnvm -dev=<device interface name> loopback disable\n"
    "        qrelnvm -dev=<device interface name> loopback\n"
    "            phy_remote : Configure the PHY remote loopback mode.\n"
    "            phy_local  : Configure the PHY local loopback mode.\n"
    "            mac_local  : Configure the MAC local loopback mode.\n"
    "            external   : Configure the external loopback mode.\n"
    "            disable    : Disable the configured loopback mode.\n"
    "            Without a parameter the configured loopback mode is displayed.\n"
    "            Only one loopback mode can be configured at a time.\n"
    "            The mode names are case sensitive.\n"
    "            Note:\n"
    "            1) The interface should be fully initialized prior to the loopback configuration.\n"
    "            2) Network traffic of the port is interrupted while a loopback mode is configured.";

// fw_sync
const char* const help_page_31 =
    "\n"
    "DESCRIPTION\n"
    "        This command can be used to synchronize SBI, SRT and CRT Primary and Secondary FW images.\n"
    "        This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> fw_sync";

// device_health_check
const char* const help_page_32 =
    "\n"
    "DESCRIPTION\n"
    "        This command can be used to check the device health.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> device_health_check";

// dscdump
const char* const help_page_33 =
    "\n"
    "DESCRIPTION\n"
    "        Retrieves DSC dump data from device. A <>.dmp file will be generated in the same directory.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> dscdump <lane_number> [<diag_level>]\n"
    "            lane_number : PHY lane number, from 0 to 65535.\n"
    "            diag_level  : Diagnostic level of the dump. When not given, all levels are dumped.\n"
    "                          Valid values are diag_lane, diag_core, diag_event, diag_eye,\n"
    "                          diag_reg_core, diag_reg_lane, diag_uc_core, diag_uc_lane,\n"
    "                          diag_lane_debug, diag_ber_vert, diag_ber_horz, diag_event_safe\n"
    "                          and diag_timestamp.";

// list
const char* const help_page_34 =
    "\n"
    "DESCRIPTION\n"
    "        Display package components and associated version details\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> list";

// view
const char* const help_page_35 =
    "\n"
    "DESCRIPTION\n"
    "        Display package component details\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> view";

// set_txfir
const char* const help_page_36 =
    "\n"
    "DESCRIPTION\n"
    "        Configures the TX FIR settings\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> set_txfir <type> <lane_mask> <v1> <v2> <v3> <v4>\n"
    "            type      : Modulation type, \"NRZ\" or \"PAM4\".\n"
    "            lane_mask : Mask of the lanes to configure, from 1 to 255, one bit per lane.\n"
    "            v1 - v4   : The four TX FIR values, each from 0 to 4294967295.";

// get_txfir
const char* const help_page_37 =
    "\n"
    "DESCRIPTION\n"
    "        Queries the TX FIR settings\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> get_txfir <type> <lane_number>\n"
    "            type        : Modulation type, \"NRZ\" or \"PAM4\".\n"
    "            lane_number : Lane number, from 0 to 255.";

// mh_pf_alloc
const char* const help_page_38 =
    "\n"
    "DESCRIPTION\n"
    "        To query and configure the number of PFs per PCIe endpoint. This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> mh_pf_alloc\n"
    "        qrelnvm -dev=<interface name> mh_pf_alloc <ep0_pf_cnt> <ep1_pf_cnt> <ep2_pf_cnt> <ep3_pf_cnt>\n"
    "            Without parameters the current number of PFs per PCIe endpoint is displayed.\n"
    "            ep0_pf_cnt - ep3_pf_cnt : Number of PFs on PCIe endpoint 0 to 3.\n"
    "            Either endpoints 0 and 2 or all four endpoints must have PFs; endpoint 0 and\n"
    "            endpoint 2 cannot be zero unless all counts are zero. The total must not exceed 16.";

// livepatch
const char* const help_page_40 =
    "\n"
    "DESCRIPTION\n"
    "        To query, activate and deactivate the live patch from NVM.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<interface name> livepatch activate [target_fw]\n"
    "        qrelnvm -dev=<interface name> livepatch deactivate [target_fw]\n"
    "        qrelnvm -dev=<interface name> livepatch\n"
    "        qrelnvm -dev=<interface name> livepatch update [target_fw] <patch_file>\n"
    "            Without parameters the live patch versions of the device firmware are displayed.\n"
    "            activate   : Activate the live patch installed on NVM.\n"
    "            deactivate : Deactivate the active live patch.\n"
    "            update     : Apply the live patch from the given .pkg or .bin file directly to the device.\n"
    "            target_fw  : Firmware to patch: \"common_fw\" or \"secure_fw\" on Tolvane devices,\n"
    "                         \"zunta_fw\" on other devices.";

// tsio_function_pin
const char* const help_page_41 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to enable/disable a TSIO function and set a function capability on the pin.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> tsio_function_pin <pin_index> <enable/disable> <pin usage string>\n"
    "        qrelnvm -dev=<device interface name> tsio_function_pin\n"
    "            Without parameters the TSIO function of each pin is displayed.\n"
    "            pin_index        : TSIO pin index, from 0 to 3.\n"
    "            enable/disable   : Enable or disable the function on the pin.\n"
    "            pin usage string : none, pps_in, pps_out, sync_in, sync_out, synce_primary_clock_out, synce_secondary_clock_out";

// duty_cycle
const char* const help_page_42 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to set duty cycle on TSIO outgoing signal.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> duty_cycle period <value> up <value>\n"
    "            period : Period of the signal in nanoseconds; up : High time of the signal in nanoseconds, not larger than the period.";

// dll_source
const char* const help_page_43 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to set the DLL source for PHC.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> dll_source source <value> frequency <value>\n"
    "            source : DLL source, from 0 to 4; frequency : Frequency of the DLL source.";

// cert_provision_state
const char* const help_page_44 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to get the imported certificate chain on the device. This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> cert_provision_state [slot number]\n"
    "            slot number : Certificate slot, from 0 to 7. When not given, slot 0 is used.\n"
    "            The attestation agent that verified the certificate chain of the slot is displayed.";

// get_ptp_extended
const char* const help_page_45 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to get the PTP extended parameters. This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> get_ptp_extended";

// set_ptp_extended
const char* const help_page_46 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to set the primary/secondary function as well as set the failover parameters. All the parameters are optional.\n"
    "        But any one of the parameter needs to provide along with the set_ptp_extended commmand to execute.\n"
    "        Incase of configuring {primary/secondary}_vf, user needs to provide the mandatory parameter {primary/secondary}_vf_pf.\n"
    "        This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> set_ptp_extended [<primary_pf> <pf_no>] [<primary_vf_pf> <pf_no> <primary_vf> <vf_no>]\n"
    "            primary_pf      : PF number of the primary function.\n"
    "            primary_vf_pf   : PF number that owns the primary VF.\n"
    "            primary_vf      : VF number of the primary function; requires primary_vf_pf.\n"
    "            secondary_pf    : PF number of the secondary function.\n"
    "            secondary_vf_pf : PF number that owns the secondary VF.\n"
    "            secondary_vf    : VF number of the secondary function; requires secondary_vf_pf.\n"
    "            secondary_mode  : Mode in which the secondary function is chosen. Valid values:\n"
    "                              switch\n"
    "                              all\n"
    "                              pf_only\n"
    "            failover_timer  : Failover time in milliseconds.\n"
    "                              0 - failover time is chosen automatically\n"
    "                              4294967295 - never fail over\n"
    "            Each parameter can be given only once. PF numbers must be below the number of PFs and\n"
    "            VF numbers below the number of VFs of the owning PF.";

// nvm_measurement
const char* const help_page_47 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to determine whether the NVM configuration that\xE2\x80\x99" "s active in the system has been changed or not.\n"
    "        To facilitate this, a hash is generated based on nvm configuration. The hash represents the measurement of the configuration.\n"
    "        This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> nvm_measureme";

// set_sync_ethernet
const char* const help_page_48 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to specifies the transference of clock/frequency over the ethernet physical layer, which is\n"
    "        also known as physical layer timing. It is an extension to the Ethernet network to carry frequency as well as clock\n"
    "        traceability for the whole network. The frequency from SyncE usually is called a recovered clock and it is used as\n"
    "        input to PLL providing clocks for Ethernet. This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> set_sync_ethernet <frequency_profile> <value> [<primary_clock_state> <value>] [<secondary_clock_state> <value>]\n"
    "            frequency_profile     : Frequency profile of the recovered clock. Valid value is \"25MHz\".\n"
    "            primary_clock_state   : State of the primary recovered clock, \"Enable\" or \"Disable\".\n"
    "            secondary_clock_state : State of the secondary recovered clock, \"Enable\" or \"Disable\".";

// get_sync_ethernet
const char* const help_page_49 =
    "\n"
    "DESCRIPTION\n"
    "        This command is used to get the synchronous ethernet frequency profile, primary and secondary clock state.\n"
    "        This command is supported only on Tolvane devices.\n"
    "\n"
    "SYNTAX\n"
    "        qrelnvm -dev=<device interface name> get_sync_ethernet";

}  // namespace

const char* help_page_commands_25_to_49(int command_index) {
    switch (command_index) {
        case 25: return help_page_25;
        case 26: return help_page_26;
        case 27: return help_page_27;
        case 28: return help_page_28;
        case 29: return help_page_29;
        case 30: return help_page_30;
        case 31: return help_page_31;
        case 32: return help_page_32;
        case 33: return help_page_33;
        case 34: return help_page_34;
        case 35: return help_page_35;
        case 36: return help_page_36;
        case 37: return help_page_37;
        case 38: return help_page_38;
        case 40: return help_page_40;
        case 41: return help_page_41;
        case 42: return help_page_42;
        case 43: return help_page_43;
        case 44: return help_page_44;
        case 45: return help_page_45;
        case 46: return help_page_46;
        case 47: return help_page_47;
        case 48: return help_page_48;
        case 49: return help_page_49;
        default: return nullptr;
    }
}
