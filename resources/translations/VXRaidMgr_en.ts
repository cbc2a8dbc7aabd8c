<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>AboutWindow</name>
    <message>
        <source>OK button</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ButtonBackupPage</name>
    <message>
        <source>Program Path:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program Arguments:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the backup program settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the backup program settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select backup program file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>execution file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup program path is empty. Please fill the path.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The backup program argument is empty. Please fill the argument.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the button backup settings successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to write the button backup settings! The previous settings are kept.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CVXRaidAPI</name>
    <message>
        <source>Disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unused</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This program is protected by copyright law. All rights reserved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID and Disk Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Event Log Viewer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Basic RAID Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMART Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Email Notification and Event Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced RAID Configuration</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>System Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Controller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Configure RAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Support Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New Volume</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No RAID!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spare</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One button Backup Settings</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unauthorized copying or distribution of this program is prohibited.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Apply</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK button</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the specified RAID configuration...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the specified RAID configuration...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The previous RAID Configuration has not finished yet.
Please do it again when the previous RAID Configuration has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The deleted RAID(s) have the password.
You could NOT uncheck it and should enter the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the following characters for the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the password of the deleted RAID(s) before doing the RAID configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password is wrong. Please enter the correct password for the deleted RAID(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password is too long. Please enter at most 8 characters for the password.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID 0</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID 1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>LARGE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID 3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CLONE</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID 5</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID 10</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>DELETE ALL RAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Broken</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Degraded</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuilding</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Expansion</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Backup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raid Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raid Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Warning</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A member disk is plugged in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A member disk is unplugged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is plugged in.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk is unplugged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is in NORMAL state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is in DEGRADED state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is in BROKEN state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is in REBUILDING state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is in Backup state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> has been rebuilt successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is created.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> is deleted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The rebuilding process is suspended.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The voltage is abnormal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fan speed is abnormal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The temperature is abnormal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This disk has the following error(s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Disk Signature Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Initialize RAID Info Sector Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIO Read Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>PIO Write Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Disk Log Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Read Disk SMART Info Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk Damage Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bad Sector Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page 0 is NULL Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page 1 is NULL Member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page 0 Damage Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page 1 Damage Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Page 0 RAID Info Sector Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Access Page 1 RAID Info Sector Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Raw Read Error Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spin up Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start/Stop Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Reallocated sectors Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Seek Error Rate</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Power-On Hours</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Spin Retry Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Device Power Cycle Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Airflow Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Hardware ECC recovered</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Current Pending Sector Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Uncorrectable Sector Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UltraDMA CRC Error Count</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Write Error Rate (Multi Zone Error Rate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Address Mark Errors</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The controller is not watched: the disk it is reached through is left alone, so its events are not seen and its pages do not show its present state.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Release the disk (unmount what is mounted from it, or stop the array, volume group or program that uses it) and the controller is watched again. A disk another program wrote during an exchange is written again only after the manager is restarted.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The controller is watched again: its disk is no longer left alone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A disk is left alone, so a RAID controller behind it cannot be found through it: once the disk is released, restart the manager to find the controller.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Nothing was sent to %1: it is not watched, because the disk it is reached through is left alone.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigurationAdvPage</name>
    <message>
        <source>Create RAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete RAID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>You could NOT delete these RAIDs together since they have different passwords.
Please delete them one by one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No RAID is selected for removal.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Deleteing RAID will result in the specified volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The selected RAID has no disk left to remove it from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Too many disks are selected for building RAID 1. Please exactly select 2 disks for building RAID 1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please choose at least 4 disks for Raid 10 and the number of the disks should be a multiple of two.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new volume has no capacity. Please choose its disks and its size again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The new volume: %1 of %2, on %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Specifying a RAID configuration will result in the volumes on the specified disks being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of the disks of %1 is present, so it cannot be deleted.
Nothing was deleted: untick it to delete the other RAID volumes.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 needs at least %2 disks with room for a new volume; this controller has %3.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No RAID level can be chosen: a new volume needs at least 2 disks with room for it, and this controller has %1.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ConfigurationPage</name>
    <message>
        <source>Please enter the password for this newly created RAID before doing the RAID configuration.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Specifying a basic RAID configuration will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in all previous volumes being deleted and the data will be lost.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Detect no RAID!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To be deleted: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not deleted, since none of their disks is present: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Selecting &lt;DELETE ALL RAID(s)&gt; will result in the volumes named below being deleted and their data will be lost.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>None of the listed RAID volumes can be deleted, since none of their disks is present: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>To be deleted on Controller %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EmailPage</name>
    <message>
        <source>Disk Inserted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuilding process finishes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A new RAID is created</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID in degrade mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The temperature is abnormal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The voltage is abnormal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The fan speed is abnormal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk unplugged</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A RAID is deleted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID in broken mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rebuilding process fails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Data Read/write fails</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP Server Name:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your mail server name, such as &apos;smtp.mailhost.example&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP Server Port:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter your mail server port number, normally it is &apos;25&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender E-mail:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s e-mail address, such as &apos;raid.monitor@mailhost.example&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender Username:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s username, such as &apos;tester&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender Password:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the sender&apos;s password. The password will be authenticated by the specified mail server when sending mail.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recipient E-mail(s):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please enter the recipients&apos; e-mail addresses. Multiple recipients&apos; e-mail addresses are separated by &apos;;&apos;.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select event(s) for notification:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select all events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear all events</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send Mail &amp;Test</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send a mail to the specified recipient(s) for testing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Load From Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load the mail settings from a profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save To Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the mail settings to a profile...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the specified e-mail notification settings and event settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel the specified e-mail notification settings and event settings...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server name is empty. Please enter the SMTP server name.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server port number is empty. Please enter the SMTP port number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sender is empty. Please enter the sender.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The recipient is empty. Please enter the recipient(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to write the profile!
The email notification and event settings are in force until the program ends, but they could not be saved.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Apply the email notification and event settings successfully.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>It has sent a test mail to the specified recipient(s) already.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to write the profile!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to open the profile!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The saved password cannot be read on this computer. Please enter the password again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the mail settings to the profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Load the mail settings from the profile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds damaged settings; they are not used and the file is left as it is:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP server name &quot;%1&quot;: holds control characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP server port &quot;%1&quot;: not a port number from 1 to 65535</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender &quot;%1&quot;: holds control characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recipients &quot;%1&quot;: hold control characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file must belong to you and be readable by you alone (chmod 600). If it is removed, a new key is made and every password sealed with the old one must be entered again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no place for the key file that seals the password: neither XDG_CONFIG_HOME nor HOME is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 that sealed it does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 cannot be created: %2. Its folder must be writable for you.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 is not a regular file, so it is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 belongs to another user (user id %2), so it is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 may be read by other users (mode %2), so it is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 does not hold a key (it must be 32 bytes long), so it is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The key file %1 cannot be read: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The password cannot be sealed for storing.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a mail profile; nothing was changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender username &quot;%1&quot;: holds control characters</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender password: damaged, neither a sealed nor a plain password. Please enter the password again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP server name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>SMTP server port</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender e-mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Recipient e-mail(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender username</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sender password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: holds a line break.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: holds a control character.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The settings would take %1 bytes, more than the %2 bytes that a settings file may hold. The longest is %3, with %4 characters.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The email notification and event settings were not applied:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: holds a character that the settings file cannot store. A password can hold only Latin-1 characters (Western European letters, digits and signs).</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EventLogPage</name>
    <message>
        <source>No.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Issued Module</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Message</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Save To File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the event logs to a file...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clear</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear all the event logs...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No event logs!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Save the event logs to a file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Log file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to save the event logs!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pressing &lt;Clear&gt; button will result in all previous event logs being deleted permanently.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to delete the event log file! Its event logs will be shown again the next time the program starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The event log file was emptied, rewritten or replaced while the question was open, so it was left as it is: the event logs it holds now will be shown the next time the program starts.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to delete the event log file! %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FirmwarePage</name>
    <message>
        <source>Firmware Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Firmware:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Update</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to read the firmware file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to open the firmware file!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is ending: the firmware update was not started. The firmware is unchanged.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Update the firmware successfully! Please shutdown the system and then restart it to take effect!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect vendor id! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect chip id! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect header id! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect product id! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect chip version! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect binary format! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect product name! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect manufacturer name! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect file checksum! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect interface! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect commands! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to erase the flash!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to read the flash!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to write the flash!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Incorrect RAID IC type! Fail to update the flash!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail to verify the flash!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unknown error! Fail to update the firmware!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please update the firmware again!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please don&apos;t restart the system unless you update the firmware successfully!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No Firmware Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Product Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Manufacturer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Flash Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select firmware file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>binary file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The previous firmware update has not finished yet.
Please do it again when the previous firmware update has finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program is ending: no firmware update is started now.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No firmware file is selected. Please select a firmware file for update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file is too short to be a firmware image (%1 bytes at least).
Please select another firmware file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware file was not read: it holds %1 bytes, and the program reads a firmware image into memory only up to %2 bytes (%3 MiB).
Please select another firmware file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The product name in the specified firmware binary file is mismatched with the controller firmware.
Do you want to continue it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Another controller reports the serial number and model of this one, and nothing else tells them apart, so nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MailNoticeBox</name>
    <message>
        <source>Mails that did not reach every recipient: %1, each listed below. The latest:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier test mails, no longer listed one by one: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Earlier mails of the event &quot;%1&quot;, no longer listed one by one: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mails that did not reach every recipient: %1, the latest %2 listed below, the earlier ones counted by event. The latest:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ManagerPresence</name>
    <message>
        <source>A firmware update is running. The program ends once it has finished and you have confirmed its result with OK.
Interrupting it could leave a controller that does not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The program has been asked to end while a firmware update is running. It ends as soon as the update has finished; its result is logged.
Interrupting it could leave a controller that does not start.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware update of controller %1 (serial %2, model %3) was cut short: the program writing it through %4 ended before the update had finished.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware update of a controller of serial %1 and model %2 was cut short: the program writing it through %3 ended before the update had finished. None of the controllers found now can be told to be that one.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The firmware update of a controller was cut short: the program writing it ended before the update had finished. Its record %1 is damaged and does not name the controller.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drive %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PageDialogs</name>
    <message>
        <source>%1 already exists.
Do you want to replace it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 does not exist.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a folder, not a file, and is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a pipe (FIFO), not a regular file, and is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a device, not a regular file, and is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is a socket, not a regular file, and is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a regular file and is not used.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be read: %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is larger than %2 KiB; it is not read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ProgressMessage</name>
    <message>
        <source>Configure Progress Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Doing RAID Configuration need some time. Please wait...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID Configuration fail! Please retry it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID Configuration is NOT done successfully! The configuration might work properly if you restart the RAID device manually and reboot the system.
Do you want to reboot the system now?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system could not be restarted.
%1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RaidDiskAdvPage</name>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribute Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Worst</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No SMART info for this disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No SMART info for the controller</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No SMART info for this RAID</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RaidDiskPage</name>
    <message>
        <source>Model Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Serial Number</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Firmware Version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Capacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unused Capacity</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID Level</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Plugged Member(s)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press this button to identify the disk.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No disks or RAID could be identified!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No disks or RAID!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please press this item to browse the advanced information.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controller Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press this button to identify the controller.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Press this button to identify the RAID disk(s).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk Information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, serial %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no model</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>none</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>mounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>RAID member</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>held by another block device</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>swap</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>opened exclusively by another program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drive %1 (%2) is left alone: in use by the system: %3, with no room outside its data, so nothing is written to it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The mailbox journal cannot be used or written, so no mailbox sector is written and no controller is found.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The kept content of sector %1 of drive %2 (%3) waits in the mailbox journal: that disk is not present as it was, or another user&apos;s scan was cut short on it, so nothing is written to it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The kept content of sector %1 of %2 (drive %3 and others) is written to no disk: more than one present disk is that disk. Disconnect all but one of them and start the manager again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The system refused to have the kept content of sector %1 of drive %2 (%3) written back: the disk is in use by the system now (e.g. as active swap); its journal record is dropped.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RequestBasis</name>
    <message>
        <source>What was read from %1 just before the send shows nothing that tells it from another controller, so nothing was sent: please check the controllers and apply your choice again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The controllers changed since this page was shown, so nothing was sent: please check your choice and apply it again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The controller that was chosen is no longer present, so nothing is sent: please choose a controller.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart: no request is sent to either of them. Disconnect one of them, or give one of them another serial number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and nothing else tells them apart, so nothing was sent to either of them: disconnect one of them, or give one of them another serial number.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The controller this request was made for (serial number %1, model %2) is no longer present, so nothing was sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Controllers %1 and %2 both report serial number %3 and model %4, and what this request was made of does not tell which of them it was made for, so nothing was sent to either of them: please choose the controller again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No controller chosen</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>controller %1 (serial %2, model %3)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the controller of serial %1, model %2, no longer present</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SmartInfoWindow</name>
    <message>
        <source>ID</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Attribute Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Value</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Threshold</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Worst</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Smtp</name>
    <message>
        <source>EMail Notification</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Unexpected reply from SMTP server:

</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The sender, a recipient or the subject contains a line break.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No SMTP server is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No sender address is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No recipient address is set.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long line.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server sent an over-long reply.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sent encrypted; the server&apos;s certificate was not verified: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The encrypted connection to the SMTP server could not be set up: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no answer in time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server %1 could not be reached: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server did not answer in time.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The SMTP server closed the connection.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The connection to the SMTP server failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The mail was sent, but the SMTP server refused these recipients, who will not receive it:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The mail was not sent: the SMTP server refused every recipient:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail through %1 failed: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail through %1 reached only some recipients: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SysInfoPage</name>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SystemInfoWindow</name>
    <message>
        <source>Temperature</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fan Speed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Voltage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Normal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Abnormal</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No System Information</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>VXRaidMgrDlg</name>
    <message>
        <source>No disk could be opened: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Minimize window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Turn off the buzzer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Basic mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Advanced mode</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Close window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Quit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written (%2) and there is no data folder to use instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events will not be logged: neither the program folder %1 nor the data folder %2 can be written (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events will not be logged: the event log %1 cannot be written (%2).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events will not be logged: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Events will not be logged: the program folder %1 cannot be written, and the data folder %2 cannot be made (%3).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Test mail (outcome at %1):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mail of the event at %1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
