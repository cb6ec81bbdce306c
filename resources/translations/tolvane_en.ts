<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>BannerTexts</name>
    <message>
        <location filename="../../extension/presentation/banner_policy.cpp" line="+41"/>
        <location line="+66"/>
        <source>Written in %@</source>
        <extracomment>Banner line for an email left as written; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-63"/>
        <location line="+64"/>
        <source>%@ · not translated</source>
        <extracomment>Banner line; %@ is the email&apos;s language, which is not translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-62"/>
        <source>%@ can&apos;t be translated</source>
        <extracomment>Banner line; %@ is the email&apos;s language, for which no translation exists.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Language not detected</source>
        <extracomment>Banner line when the email&apos;s language could not be detected.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not translated</source>
        <extracomment>Banner line for an email that was not translated, with no more to say.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+26"/>
        <source>this language</source>
        <extracomment>Stands for the language&apos;s name in banner lines when it is not known.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Couldn&apos;t translate from %@ · %@ needs a one-time download</source>
        <extracomment>Banner line when translating failed for a missing language pack; the first %@ is the email&apos;s language, the second the language to download.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Couldn&apos;t translate from %@</source>
        <extracomment>Banner line when translating failed; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Translated from %@ · Click Options to see the original or change the language</source>
        <extracomment>Banner line of a translated email with a hint to the Options button; %@ is the original language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Translated from %@</source>
        <extracomment>Banner line of a translated email; %@ is the language it was written in.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Translating from %@…</source>
        <extracomment>Banner line while the email is being translated; %@ is its language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not translated (your choice)</source>
        <extracomment>Banner line when the user chose not to translate this email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not sure this is %@</source>
        <extracomment>Banner line when the detected language is uncertain; %@ is the guessed language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Too long to translate automatically</source>
        <extracomment>Banner line for an email too long to translate without being asked.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+3"/>
        <source>%@ · Apple can&apos;t translate it</source>
        <extracomment>Banner line; %@ is the email&apos;s language, which the translation engine does not offer.</extracomment>
        <translation>%@ · Apertium can&apos;t translate it</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%@ (your choice)</source>
        <extracomment>Banner line when the user set the language by hand; %@ is that language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Translate</source>
        <extracomment>Banner button: translates this email now.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Options</source>
        <extracomment>Banner button: opens the options popup for this email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../extension/presentation/in_email_banner.cpp" line="+174"/>
        <source>To change translation options, click the </source>
        <extracomment>First half of the in-email banner&apos;s hint, followed by the extension icon and the second half.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source> icon at the top of the message</source>
        <extracomment>Second half of the in-email banner&apos;s hint, after the extension icon (starts with a space).</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Localized</name>
    <message>
        <location filename="../../app/shell/background_updates_section.cpp" line="+27"/>
        <source>Updates</source>
        <extracomment>Title of the settings window&apos;s updates section.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Check for updates in the background</source>
        <extracomment>Switch in the updates section.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Opens Tolvane at login without a window, so it can check for new versions and offer to install them.</source>
        <extracomment>Caption under the background updates switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Allow Tolvane in Login Items to finish turning this on.</source>
        <extracomment>Shown when the desktop must allow the background start first.</extracomment>
        <translation>Allow Tolvane in your startup applications to finish turning this on.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Open Login Items</source>
        <extracomment>Button that opens the desktop&apos;s list of programs started at login.</extracomment>
        <translation>Open Startup Applications</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Version </source>
        <extracomment>Label before the version number in the updates section (ends with a space).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Check Now</source>
        <extracomment>Button that checks for a new version now.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/tolvane_app.cpp" line="+108"/>
        <location line="+6"/>
        <source>Tolvane</source>
        <extracomment>The application&apos;s name, as its menu and windows show it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/update_dialogs.cpp" line="+23"/>
        <source>A new version of Tolvane is available</source>
        <extracomment>Title of the dialog that offers a newer version of Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tolvane %@ is available. Install it now?</source>
        <extracomment>Question in the update dialog; %@ is the new version number, for example 1.2.0.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../../app/shell/updater.cpp" line="+108"/>
        <source>Install Update</source>
        <extracomment>Button of the update dialog that downloads and installs the new version.
----------
Button of the alert before an update is installed while Mail is open.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not Now</source>
        <extracomment>Button of the update dialog that leaves the update for later.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>You&apos;re up to date</source>
        <extracomment>Title of the dialog after a check for updates found none.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>This is the newest version of Tolvane.</source>
        <extracomment>Text of the dialog after a check for updates found none.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Update Error</source>
        <extracomment>Title of the dialog that shows why checking for or installing an update failed.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/updater.cpp" line="-8"/>
        <source>Restart Mail after this update</source>
        <extracomment>Title of the alert before an update is installed while Mail is open.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Mail stops using Tolvane when Tolvane is updated while Mail is open. After the update, quit and reopen Mail, or untick and tick Tolvane in Mail → Settings → Extensions.</source>
        <extracomment>Text of the alert before an update is installed while Mail is open. &quot;Mail → Settings → Extensions&quot; names the mail client&apos;s menu path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/usage_statistics_section.cpp" line="+19"/>
        <source>Privacy</source>
        <extracomment>Title of the settings window&apos;s section with the usage statistics switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/usage_statistics_section.h" line="+19"/>
        <source>Share anonymous usage statistics</source>
        <extracomment>The switch in the settings window&apos;s Privacy section.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sends a random ID, the app version and which features you use, like setup steps, settings and how many emails were translated. Never your emails, addresses or anything you type.</source>
        <extracomment>Caption under the usage statistics switch: what is sent and what never is.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/shell/background_launcher.h" line="+29"/>
        <source>Tolvane couldn&apos;t change its login item. Try again, or change it in System Settings › General › Login Items.</source>
        <extracomment>Shown under the background updates switch when turning it on or off failed.</extracomment>
        <translation>Tolvane couldn&apos;t change its login item. Try again, or change it in your desktop&apos;s startup applications settings.</translation>
    </message>
    <message>
        <location filename="../../app/shell/check_for_updates_command.h" line="+16"/>
        <source>Check for Updates…</source>
        <extracomment>Application menu: the command that checks for a newer version of Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OnboardingTexts</name>
    <message>
        <location filename="../../app/onboarding/languages_screen.cpp" line="+34"/>
        <source>Always translate</source>
        <extracomment>A picked language&apos;s choice: its emails are translated as they arrive.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>When I ask</source>
        <extracomment>A picked language&apos;s choice: its emails get a Translate button on the banner.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+67"/>
        <source>Choose When I ask for languages you read yourself: their emails stay as written, with a Translate button.</source>
        <extracomment>Onboarding, Languages step: explanation of the When I ask choice.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+100"/>
        <source>More…</source>
        <extracomment>Onboarding, Languages step: button that shows more languages to choose from.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Notify me when each language is ready</source>
        <extracomment>Onboarding, Languages step: checkbox to get a notification as each download ends.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Back</source>
        <extracomment>Onboarding: button that goes back one step.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+42"/>
        <source>Your languages weren&apos;t saved.</source>
        <extracomment>Onboarding, Languages step: said first when the chosen languages could not be saved; the settings problem follows.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/languages_screen_model.cpp" line="+10"/>
        <source>Which languages do you get email in?</source>
        <extracomment>Onboarding, Languages step: headline.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Tolvane translates them into %@, automatically or when you ask. Emails already in %@ are never touched.</source>
        <extracomment>Onboarding, Languages step: subtitle; both %@ are the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Each language is a one-time download, usually one to three minutes. macOS asks once per language: click Download, then Done. Its window also lists %@; that&apos;s expected.</source>
        <extracomment>Onboarding, Languages step: note on downloads; %@ is the other language of the download&apos;s pair.</extracomment>
        <translation>Each language is a one-time download, usually one to three minutes. Tolvane asks once per language: click Download. Its window also lists %@; that&apos;s expected.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Downloaded</source>
        <extracomment>Onboarding, Languages step: status of a language that is on the computer.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <location filename="../../app/onboarding/mail_setup_content.cpp" line="+94"/>
        <location filename="../../app/onboarding/mail_setup_views.cpp" line="+206"/>
        <location filename="../../app/onboarding/proof_screen_model.cpp" line="+104"/>
        <source>Continue</source>
        <extracomment>Onboarding: button that goes to the next step.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Download %lld and Continue</source>
        <extracomment>Onboarding, Languages step: main button; %lld is how many languages will be downloaded.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/mail_setup_content.cpp" line="-73"/>
        <source>Open Mail.</source>
        <extracomment>Onboarding, Mail step: first checklist item.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>In Mail, choose Mail → Settings, click Extensions and tick Tolvane.</source>
        <extracomment>Onboarding, Mail step: second checklist item; &quot;Mail → Settings&quot; is the mail client&apos;s menu.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Click any email.</source>
        <extracomment>Onboarding, Mail step: third checklist item.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Tolvane is connected to Mail.</source>
        <extracomment>Onboarding, Mail step: shown once Tolvane has reported from inside Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>This ticks itself as you go.</source>
        <extracomment>Onboarding, Mail step: caption over the checklist.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Tolvane starts when Mail shows an email. Click any email in your inbox.</source>
        <extracomment>Onboarding, Mail step: checklist item telling the user to click an email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Still nothing? Mail sometimes needs a restart after an extension is turned on.</source>
        <extracomment>Onboarding, Mail step: help when Mail has not reported yet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Quit and Reopen Mail</source>
        <extracomment>Button that quits Mail and opens it again.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Restarting Mail…</source>
        <extracomment>Shown while Mail is being restarted.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Quit Mail with ⌘Q, then open it again.</source>
        <extracomment>Help when Mail cannot be restarted automatically; names the quit key.</extracomment>
        <translation>Quit Mail with Ctrl+Q, then open it again.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Tolvane is on in Mail</source>
        <extracomment>Onboarding, Mail step: headline once the extension is on.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <location filename="../../app/onboarding/mail_setup_views.cpp" line="-14"/>
        <source>Turn on Tolvane in Mail</source>
        <extracomment>Onboarding, Mail step: headline while the extension is off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Mail asks you to switch extensions on yourself. This window shrinks to a small panel beside Mail so the steps stay in view.</source>
        <extracomment>Onboarding, Mail step: explanation of why the user switches the extension on in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Show Steps Beside Mail</source>
        <extracomment>Onboarding, Mail step: button that shrinks the window to a panel beside Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Open Mail</source>
        <extracomment>Onboarding, Mail step: button that starts Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/mail_setup_views.cpp" line="+12"/>
        <location filename="../../app/onboarding/proof_views.cpp" line="+216"/>
        <source>Back to Tolvane</source>
        <extracomment>Setup panel beside Mail: button that brings back the full window.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+65"/>
        <source>Finish Later</source>
        <extracomment>Onboarding: button that closes the window and resumes setup at the next start.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/proof_screen_model.cpp" line="-79"/>
        <location line="+106"/>
        <source>It works</source>
        <extracomment>Onboarding, Proof step: headline once an email was translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-104"/>
        <location line="+122"/>
        <source>See it work</source>
        <extracomment>Onboarding, Proof step: headline before an email was translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-119"/>
        <source>Connected to Mail</source>
        <extracomment>Onboarding, Proof step: checklist item.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ is ready</source>
        <extracomment>Onboarding, Proof step: checklist item; %@ is a language whose download finished.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ is still downloading</source>
        <extracomment>Onboarding, Proof step: checklist item; %@ is a language still downloading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Tolvane translated %@</source>
        <extracomment>Onboarding, Proof step: checklist item; %@ is the language of the translated email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Tolvane translated an email</source>
        <extracomment>Onboarding, Proof step: checklist item when the email&apos;s language is not known.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Emails in languages set to Always translate now arrive translated, with this banner on top. Languages set to When I ask get a Translate button.</source>
        <extracomment>Onboarding, Proof step: explanation once an email was translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Tolvane opens a short email in %@ in Mail. You chose When I ask for %@: click Translate on its banner, or Tolvane&apos;s icon at the top of the email.</source>
        <extracomment>Onboarding, Proof step: both %@ are the sample email&apos;s language, set to When I ask.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Tolvane opens a short email in %@ in Mail. It appears translated, with this banner on top.</source>
        <extracomment>Onboarding, Proof step: %@ is the sample email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%@ usually takes a few minutes. You can close this window: you&apos;ll get a notification when it&apos;s ready, and emails in %@ are translated from then on.</source>
        <extracomment>Onboarding, Proof step: both %@ are the language still downloading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Open any email in one of your languages: it appears translated, or with a Translate button for languages set to When I ask.</source>
        <extracomment>Onboarding, Proof step: explanation when no sample email is available.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <location filename="../../app/onboarding/proof_views.cpp" line="-12"/>
        <source>Open It Again</source>
        <extracomment>Onboarding, Proof step: button that opens the sample email once more.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <location filename="../../app/onboarding/proof_views.cpp" line="-16"/>
        <source>Open Sample Email</source>
        <extracomment>Onboarding, Proof step: button that opens a sample email in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Close and Notify Me</source>
        <extracomment>Onboarding, Proof step: button that closes the window and waits for the download.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Finish</source>
        <extracomment>Onboarding, Proof step: button that ends the step.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Tolvane translated the sample from %@. The banner at the top of the email shows it, and Options changes it.</source>
        <extracomment>Setup panel: once the sample was translated; %@ is its language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Tolvane translated the sample. The banner at the top of the email shows it, and Options changes it.</source>
        <extracomment>Setup panel: once the sample was translated, language not known.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Open a short email in %@. Mail shows it translated.</source>
        <extracomment>Setup panel: %@ is the sample email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Nothing yet? Click the sample email in Mail, or open it again.</source>
        <extracomment>Setup panel: help when the sample has not been translated yet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>%@ is still downloading. You&apos;ll get a notification when it&apos;s ready.</source>
        <extracomment>Setup panel: %@ is the language still downloading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Open any email in one of your languages to see Tolvane at work.</source>
        <extracomment>Setup panel: when no sample email is available.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>A banner shows when an email was translated.</source>
        <extracomment>Onboarding, Done step: first point, title.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>It names the original language. Languages set to When I ask get a Translate button instead.</source>
        <extracomment>Onboarding, Done step: first point, text.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Options changes it for one email.</source>
        <extracomment>Onboarding, Done step: second point, title.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show the original, or pick the right language if Tolvane guessed wrong.</source>
        <extracomment>Onboarding, Done step: second point, text.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Emails in your language are never touched.</source>
        <extracomment>Onboarding, Done step: third point, title.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Everything is translated on this Mac. Your emails never leave it.</source>
        <extracomment>Onboarding, Done step: third point, text.</extracomment>
        <translation>Everything is translated on this computer. Your emails never leave it.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Translated from %@</source>
        <extracomment>Banner preview in onboarding; %@ is the sample&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Preview of the banner: Translated from %@, with an Options button</source>
        <extracomment>Accessible description of the banner preview; %@ is the sample&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/proof_views.cpp" line="-117"/>
        <source>Options</source>
        <extracomment>Button on the banner preview (the banner&apos;s Options button).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Skip</source>
        <extracomment>Onboarding: button that skips this step.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Waiting for Mail to show the sample…</source>
        <extracomment>Setup panel: shown while waiting for Mail to show the sample email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Finish Setup</source>
        <extracomment>Setup panel: button that ends setup.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+46"/>
        <source>You&apos;re all set</source>
        <extracomment>Onboarding, Done step: headline.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Start Using Tolvane</source>
        <extracomment>Onboarding, Done step: button that opens the settings window.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/welcome_screen.cpp" line="+36"/>
        <source>Read any email in your language</source>
        <extracomment>Onboarding, Welcome step: headline.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Translated on this Mac. Your emails never leave it.</source>
        <extracomment>Onboarding, Welcome step: caption under the headline.</extracomment>
        <translation>Translated on this computer. Your emails never leave it.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Translate into</source>
        <extracomment>Label of the menu that chooses the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%@ wasn&apos;t saved.</source>
        <extracomment>Onboarding, Welcome step: said first when the language chosen under &quot;Translate into&quot; could not be saved; %@ is that language. The settings problem follows.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Set Up · 2 Minutes</source>
        <extracomment>Onboarding, Welcome step: main button; the setup takes about two minutes.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Skip setup</source>
        <extracomment>Onboarding, Welcome step: link that skips setup.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/welcome_screen_model.cpp" line="+37"/>
        <source>Translated from </source>
        <extracomment>Onboarding, Welcome step: start of the sample banner, followed by a language name (ends with a space).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/onboarding/download_strip_model.cpp" line="+47"/>
        <source>Retry %@</source>
        <extracomment>Onboarding: button that starts a stalled language download again; %@ is the language&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Download %@</source>
        <extracomment>Onboarding: button that downloads a language; %@ is the language&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OptionsTexts</name>
    <message>
        <location filename="../../extension/options/copy_diagnostics_button.cpp" line="+39"/>
        <source>Copy technical details about this email, for a support request. Option-click to view them.</source>
        <extracomment>Options popup: tooltip of the Copy Diagnostics button; names the modifier key that shows the details.</extracomment>
        <translation>Copy technical details about this email, for a support request. Alt-click to view them.</translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+3"/>
        <source>Copy Diagnostics</source>
        <extracomment>Options popup: button that copies technical details for a support request.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Copied</source>
        <extracomment>Options popup: the Copy Diagnostics button&apos;s text for a moment after copying.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../extension/options/translation_options_model.cpp" line="+87"/>
        <source>Automatic</source>
        <extracomment>Options popup: choice that follows the automatic rules.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Always translate</source>
        <extracomment>Options popup: choice that always translates.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Don&apos;t translate</source>
        <extracomment>Options popup: choice that never translates.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+323"/>
        <location line="+12"/>
        <source>this language</source>
        <extracomment>Options popup: stands for the language&apos;s name when it is not known.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <location line="+45"/>
        <source>Translated from %@ into %@.</source>
        <extracomment>Options popup headline; the first %@ is the email&apos;s language, the second the language it was translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Couldn&apos;t translate from %@. Its language pack may not be downloaded yet.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-139"/>
        <source>This %@ email is too long to translate automatically. Choose Always translate to translate it in the background.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Translating from %@ in the background. The email updates when it&apos;s done.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Already in %@.</source>
        <extracomment>Options popup headline; %@ is the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%@ emails are translated when you ask.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language, set to When I ask.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%@ is set to Never translate, so it&apos;s left as written.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language, set to Never translate.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Not sure about the language (looks like %@), so it wasn&apos;t translated.</source>
        <extracomment>Options popup headline; %@ is the guessed language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Looks like %@. Apple&apos;s translation can&apos;t translate it yet.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language, which the translation engine does not offer.</extracomment>
        <translation>Looks like %@. Apertium can&apos;t translate it yet.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Looks like %@, which isn&apos;t in your languages in Tolvane.</source>
        <extracomment>Options popup headline; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Apple can&apos;t translate %@ into %@.</source>
        <extracomment>Options popup headline; the first %@ is the email&apos;s language, the second the language emails are translated into.</extracomment>
        <translation>Apertium can&apos;t translate %@ into %@.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>You chose not to translate this email.</source>
        <extracomment>Options popup headline after the user chose not to translate this email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Translation is switched off in Tolvane settings.</source>
        <extracomment>Options popup headline when translation is off in the settings.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Couldn&apos;t detect the language.</source>
        <extracomment>Options popup headline when the language could not be detected.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+30"/>
        <source>Couldn&apos;t translate from %@.</source>
        <extracomment>Options popup headline when the translation failed although its language packs are installed; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Not translated: Tolvane&apos;s settings can&apos;t be read, so the defaults were used.</source>
        <extracomment>Options popup headline when the email was left as written by the default settings, the settings file being unreadable.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-46"/>
        <source>Not translated.</source>
        <extracomment>Options popup headline with nothing more to say.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No information about this email.</source>
        <extracomment>Options popup headline when nothing is known about the email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+58"/>
        <source>Emails from %@ will always be translated.</source>
        <extracomment>Options popup: saved note after a sender choice; %@ is the sender&apos;s address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Emails from %@ won&apos;t be translated.</source>
        <extracomment>Options popup: saved note after a sender choice; %@ is the sender&apos;s address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%@ needs a one-time download first.</source>
        <extracomment>Options popup: %@ is a language that must be downloaded before translating.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Language set by you: %@</source>
        <extracomment>Options popup details: %@ is the language the user picked.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Detected: %@, %lld% sure</source>
        <extracomment>Options popup details: %@ is the detected language, %lld how sure detection is in percent (followed by a percent sign).</extracomment>
        <translation>Detected: %@, %lld%% sure</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written (%@). The file is kept as it is. Free some space on its disk, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written to the settings file; the first %@ is the file&apos;s path, the second the system&apos;s reason (for example &quot;No space left on device&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written (%@). The file is kept as it is. Give your user account write rights to the file and its folder, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written to the settings file; the first %@ is the file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Tolvane can&apos;t read its settings, so a choice for a language can&apos;t be saved. Tolvane Settings… says why.</source>
        <extracomment>Options popup: note under the header while the settings file can&apos;t be read; names the footer&apos;s &quot;Tolvane Settings…&quot; link.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../extension/options/translation_options_view.cpp" line="+103"/>
        <source>This email</source>
        <extracomment>Options popup: title of the choice for this one email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>From this sender</source>
        <extracomment>Options popup: title of the choice for every email from this sender.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+57"/>
        <source>Why wasn&apos;t this translated?</source>
        <extracomment>Options popup: heading over the reason the email was left as written.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+63"/>
        <source>This email:</source>
        <extracomment>Options popup: label of the choice for this one email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>From this sender:</source>
        <extracomment>Options popup: label of the rule for every email from this sender.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Language</source>
        <extracomment>Options popup: accessibility name of the picker of the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Wrong language? Pick the right one for this email.</source>
        <extracomment>Options popup: help of the picker of the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Detected automatically</source>
        <extracomment>Options popup: first entry of the language picker; the detected language is used.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Language:</source>
        <extracomment>Options popup: label of the picker of the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+23"/>
        <source>Tolvane Settings…</source>
        <extracomment>Options popup: button that opens Tolvane&apos;s settings window.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Translated</source>
        <extracomment>Options popup: saved note after a choice translated the email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Saved</source>
        <extracomment>Options popup: saved note after a choice was saved.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Back</source>
        <extracomment>Options popup, details pane: button back to the choices.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Details</source>
        <extracomment>Options popup, details pane: title over the email&apos;s technical details.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+89"/>
        <source>Download %@ in Tolvane…</source>
        <extracomment>Options popup: button; %@ is the language to download in Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Download the language for translation, once</source>
        <extracomment>Options popup: help of the button that downloads the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Show Original</source>
        <extracomment>Options popup: button that shows the email as it arrived.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Show this email as it arrived. You can switch back here.</source>
        <extracomment>Options popup: help of the Show Original button.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Translate This Email</source>
        <extracomment>Options popup: button that translates this email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Translate this email whatever the automatic rules say</source>
        <extracomment>Options popup: help of the Translate This Email button.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+35"/>
        <source>A rule for every email from %@. A choice for one email wins over it.</source>
        <extracomment>Options popup: help for the sender choice; %@ is the sender&apos;s address.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <location line="+13"/>
        <source>%@ emails:</source>
        <extracomment>Options popup: label of the language choice; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%@ emails</source>
        <extracomment>Options popup: accessible name of the language choice; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>For every %@ email, as in Tolvane&apos;s Languages. A choice for this email or sender wins over it.</source>
        <extracomment>Options popup: help for the language choice; %@ is the email&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../extension/options/translation_options_model.h" line="+39"/>
        <source>Couldn&apos;t save this change.</source>
        <extracomment>Options popup: note in the footer when a choice could not be saved.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../extension/options/settings_file_refusal_note.cpp" line="+15"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written, as its lock %@ is a link, which Tolvane doesn&apos;t follow. The file is kept as it is. Remove the link, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written because a link stands at the settings file&apos;s lock; the first %@ is the settings file&apos;s path, the second the lock&apos;s.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written, as its lock %@ is a folder. The file is kept as it is. Remove the folder, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written because a folder stands at the settings file&apos;s lock; the first %@ is the settings file&apos;s path, the second the lock&apos;s.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written (%@). The file is kept as it is. A limit on file sizes refuses a file that large: start Mail without that limit (see ulimit -f), then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written because a limit on file sizes refuses the settings file; the first %@ is its path, the second the system&apos;s reason (&quot;File too large&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written (%@). The file is kept as it is. Give your user account write rights to the file, its lock %@ and their folder, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written because the settings file&apos;s lock can&apos;t be written; the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;), the third the lock&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Tolvane couldn&apos;t save this choice: %@ can&apos;t be written (%@). It is a link to %@, which is kept as it is. Give your user account write rights to that file and its folder, %@, then choose again.</source>
        <extracomment>Options popup: note after a language choice could not be written because the settings file is a link and the file it links to, or that file&apos;s folder, can&apos;t be written; the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;), the third the file it links to, the fourth that file&apos;s folder.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SettingsTexts</name>
    <message>
        <location filename="../../app/settings/add_language_model.cpp" line="+64"/>
        <source>Apple translates %lld languages on this Mac. Not yet: %@ and others.</source>
        <extracomment>Add-language sheet footer; %lld is how many languages the translation engine offers, %@ a few languages it does not.</extracomment>
        <translation>Apertium translates %lld languages on this computer. Not yet: %@ and others.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Very long emails (over %lld characters, like big newsletters) aren&apos;t translated automatically. Translate This Email in Mail&apos;s Options still does it.</source>
        <extracomment>Languages tab footer; %lld is the character limit.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/add_language_sheet.cpp" line="+24"/>
        <location line="+6"/>
        <source>Add Language</source>
        <extracomment>Title of the sheet that adds a language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Search</source>
        <extracomment>Add-language sheet: placeholder of the search field.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Done</source>
        <extracomment>Button that closes the sheet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Add</source>
        <extracomment>Add-language sheet: button that adds the chosen language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/home_header_model.cpp" line="+19"/>
        <source>Unknown</source>
        <extracomment>Settings window header: a status tile while the settings file can&apos;t be read.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Settings can&apos;t be read</source>
        <extracomment>Settings window header: under &quot;Unknown&quot; while the settings file can&apos;t be read.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Paused</source>
        <extracomment>Settings window header: status while translation is off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <location line="+91"/>
        <source>Translation is switched off</source>
        <extracomment>Settings window: headline while translation is switched off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-86"/>
        <source>Restart Mail</source>
        <extracomment>Settings window header: status when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tolvane was updated</source>
        <extracomment>Settings window header: detail when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Not in Mail yet</source>
        <extracomment>Settings window header: status while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Turn it on in Mail&apos;s settings</source>
        <extracomment>Settings window header: detail while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Last used %@</source>
        <extracomment>Settings window header: %@ says when Mail last used Tolvane (for example &quot;2 hours ago&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+2"/>
        <source>Active in Mail</source>
        <extracomment>Settings window header: status while all is well.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>None</source>
        <extracomment>Settings window header: no language is set to be translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>No language chosen</source>
        <extracomment>Settings window: headline when no language is set to be translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>%lld of %lld</source>
        <extracomment>Settings window header: the first %lld is how many languages are ready, the second how many are chosen.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>languages ready</source>
        <extracomment>Settings window header: follows &quot;3 of 4&quot;.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>emails translated this month</source>
        <extracomment>Settings window header: follows a number other than 1.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Mail hasn&apos;t used Tolvane since %@</source>
        <extracomment>Settings window problem card; %@ is the date Mail last used Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>If you&apos;ve read email in Mail since then, check that Tolvane is still ticked in Mail → Settings → Extensions.</source>
        <extracomment>Settings window problem card: what to check.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+27"/>
        <source>Show Me How</source>
        <extracomment>Button that shows the steps to switch the extension on in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-23"/>
        <source>%@ isn&apos;t downloaded</source>
        <extracomment>Problem card title; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ emails stay untranslated until it is. The download takes a few minutes.</source>
        <extracomment>Problem card text; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location filename="../../app/settings/language_row_view.cpp" line="+75"/>
        <source>Download</source>
        <extracomment>Button that downloads a language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Emails arrive in their original language.</source>
        <extracomment>Problem card text while translation is off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Turn On</source>
        <extracomment>Button that switches translation on.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Tolvane isn&apos;t on in Mail yet</source>
        <extracomment>Problem card title while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mail runs Tolvane only after it&apos;s ticked in Mail → Settings → Extensions.</source>
        <extracomment>Problem card text while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Tolvane couldn&apos;t save your change</source>
        <extracomment>Problem card title when a change could not be written to the settings file.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%@ couldn&apos;t be written (%@), so your last change wasn&apos;t saved. The file is kept as it is, with the settings shown here. Free some space on its disk, then make the change again.</source>
        <extracomment>Problem card text when the disk is full; the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;No space left on device&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%@ couldn&apos;t be written (%@), so your last change wasn&apos;t saved. The file is kept as it is, with the settings shown here. Give your user account write rights to the file and its folder (for example: chown your name, chmod 600 the file and 700 the folder), then make the change again.</source>
        <extracomment>Problem card text when the settings file can&apos;t be written; the first %@ is its path, the second the system&apos;s reason (for example &quot;Read-only file system&quot; or &quot;Permission denied&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Tolvane can&apos;t read its settings</source>
        <extracomment>Problem card title when the settings file can&apos;t be read.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1$@ is a link to %2$@, which is damaged: it doesn&apos;t hold settings Tolvane can read. It is kept as it is, and no change can be saved until it reads again. To start afresh, move %2$@ aside (for example to %3$@) and put a file holding only {} in its place: Tolvane makes new settings in it and keeps the link. To keep your choices, repair its JSON. Tolvane picks it up by itself.</source>
        <extracomment>Problem card text when the settings file is a link to a damaged file (not valid JSON), kept in another folder; %1$@ is the link&apos;s path, %2$@ the path of the file it points to, %3$@ the path to move that file to. &quot;{}&quot; is typed as it is: an empty set of settings.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%@ is damaged: it doesn&apos;t hold settings Tolvane can read. It is kept as it is, and no change can be saved until it reads again. To start afresh, move it aside (for example to %@) and Tolvane makes new settings; to keep your choices, repair its JSON. Tolvane picks it up by itself.</source>
        <extracomment>Problem card text when the settings file is damaged (not valid JSON); the first %@ is the file&apos;s path, the second the path to move it to.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%@ can&apos;t be read (%@). It is kept as it is, and no change can be saved until it reads again. Make the file readable and writable for your user account (for example: chown your name and chmod 600); Tolvane picks it up by itself.</source>
        <extracomment>Problem card text; the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Restart Mail to keep translating</source>
        <extracomment>Problem card title when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Quit Mail with ⌘Q, then open it again.</source>
        <extracomment>Problem card help when Mail cannot be restarted automatically; names the quit key.</extracomment>
        <translation>Quit Mail with Ctrl+Q, then open it again.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tolvane was updated while Mail was open. Mail uses the new version only after a restart.</source>
        <extracomment>Problem card text when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Quit and Reopen Mail</source>
        <extracomment>Button that quits Mail and opens it again.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Restarting Mail…</source>
        <extracomment>Shown while Mail is being restarted.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/home_problem.cpp" line="+72"/>
        <source>just now</source>
        <extracomment>When Mail last used Tolvane, for a moment ago.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/languages_tab_model.cpp" line="+23"/>
        <source>Downloaded</source>
        <extracomment>Languages tab: status of a language that is on the computer.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Downloading in the background. You can close the download window; this updates when it&apos;s done.</source>
        <extracomment>Languages tab: status of a language that is downloading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Not downloaded yet; emails stay untranslated</source>
        <extracomment>Languages tab: status of a language not yet downloaded.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Apple can&apos;t translate it into %@</source>
        <extracomment>Languages tab: status; %@ is the language emails are translated into.</extracomment>
        <translation>Apertium can&apos;t translate it into %@</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Base language</source>
        <extracomment>Languages tab: marks the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Confirm the download in its window to start it.</source>
        <extracomment>Languages tab: a language row while its download waits for the user to confirm it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>How Tolvane handles %@ emails</source>
        <extracomment>Languages tab: accessible name of a language&apos;s choice; %@ is the language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Stop detecting %@</source>
        <extracomment>Languages tab: button that removes a language; %@ is the language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+51"/>
        <source>Always translate: emails are translated as they arrive. When I ask: emails stay as written, with a Translate button on Tolvane&apos;s banner. Never translate: no banner; you can still translate one from Tolvane&apos;s icon in Mail. Only languages Apple can translate are listed.</source>
        <extracomment>Languages tab footer explaining the three choices; names the translation engine.</extracomment>
        <translation>Always translate: emails are translated as they arrive. When I ask: emails stay as written, with a Translate button on Tolvane&apos;s banner. Never translate: no banner; you can still translate one from Tolvane&apos;s icon in Mail. Only languages Apertium can translate are listed.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Always translate: emails are translated as they arrive. When I ask: emails stay as written, with a Translate button on Tolvane&apos;s banner. Never translate: no banner; you can still translate one from Tolvane&apos;s icon in Mail.</source>
        <extracomment>Languages tab footer explaining the three choices, when some chosen language is not offered.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Translation runs on this Mac and needs each language downloaded. A download can take several minutes; System Settings shows its progress.</source>
        <extracomment>Languages tab footer on downloads; names where the download progress shows.</extracomment>
        <translation>Translation runs on this computer and needs each language downloaded. A download can take several minutes; your desktop&apos;s software manager shows its progress.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The download window lists both languages of the pair. %@ is downloaded once and reused for every language.</source>
        <extracomment>Languages tab footer; %@ is the language downloaded once with every pair.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/language_row_view.cpp" line="-51"/>
        <location filename="../../app/settings/settings_tab_model.cpp" line="+32"/>
        <source>Always translate</source>
        <extracomment>A language&apos;s mode in its row&apos;s picker: its emails are translated as they arrive.
----------
Settings tab: a sender rule&apos;s mode; that sender&apos;s emails are always translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+5"/>
        <source>When I ask</source>
        <extracomment>A language&apos;s mode in its row&apos;s picker: its emails get a Translate button.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-2"/>
        <source>Never translate</source>
        <extracomment>A language&apos;s mode in its row&apos;s picker: its emails are never translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+61"/>
        <location filename="../../app/settings/languages_tab_view.cpp" line="+29"/>
        <source>Translate</source>
        <extracomment>Languages tab: a language&apos;s choice, translate on arrival.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/languages_tab_view.cpp" line="+13"/>
        <source>Add Language…</source>
        <extracomment>Languages tab: button that opens the add-language sheet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/language_row_view.cpp" line="-6"/>
        <source>Never translated</source>
        <extracomment>Languages tab: a language&apos;s choice, never translate.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/languages_tab_view.cpp" line="+92"/>
        <source>Open Translation Languages in System Settings</source>
        <extracomment>Languages tab: button that shows the installed translation languages.</extracomment>
        <translation>Open Installed Translation Languages</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Couldn&apos;t open the folder %@: %@.</source>
        <extracomment>Error; the first %@ is a folder&apos;s path, the second the reason.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/settings_tab_model.cpp" line="+2"/>
        <source>Don&apos;t translate</source>
        <extracomment>Settings tab: a sender rule&apos;s mode; that sender&apos;s emails are never translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Reset Per-Email Choices (%lld)</source>
        <extracomment>Settings tab: button; %lld is how many per-email choices are saved.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/settings_tab_view.cpp" line="+52"/>
        <source>Options</source>
        <extracomment>Settings tab: title of the section with the translation options.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Translate emails</source>
        <extracomment>Settings tab: switch that turns translation on or off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Translate into</source>
        <extracomment>Settings tab: label of the menu that chooses the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Show banner on emails that aren&apos;t translated</source>
        <extracomment>Settings tab: switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Lets you correct a wrongly detected language. A banner also appears automatically when detection is unsure.</source>
        <extracomment>Settings tab: caption under the banner switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Show the banner inside the email instead of Mail&apos;s banner</source>
        <extracomment>Settings tab: switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The banner inside the email shows the same messages but can&apos;t open the options.</source>
        <extracomment>Settings tab: caption under the in-email banner switch.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>To change translation options, click the </source>
        <extracomment>Settings tab: first half of the hint, followed by the extension icon and the second half (ends with a space).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source> icon at the top of the message</source>
        <extracomment>Settings tab: second half of the hint, after the extension icon (starts with a space).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Plain-text emails have no room for an in-email banner and keep Mail&apos;s banner, without the button.</source>
        <extracomment>Settings tab: caption on plain-text emails.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-85"/>
        <source>Senders</source>
        <extracomment>Settings tab: title of the section with the sender rules.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+93"/>
        <source>Saved results</source>
        <extracomment>Settings tab: title of the section with the saved translations.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Translated emails on disk</source>
        <extracomment>Settings tab: label before the size of the saved translations.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Clear Cache</source>
        <extracomment>Settings tab: button that deletes the saved translations.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Opening an email again uses the saved result instead of translating it again. Cleared automatically when settings change.</source>
        <extracomment>Settings tab: caption on saved translations.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Feedback</source>
        <extracomment>Settings tab: title of the feedback section.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Send Feedback</source>
        <extracomment>Settings tab: button that opens a feedback e-mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+11"/>
        <source>About</source>
        <extracomment>Settings tab: title of the about section.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Version</source>
        <extracomment>Settings tab: label before the version number.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Installed from</source>
        <extracomment>Settings tab: label before the distribution channel.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+38"/>
        <source>None yet. In Mail, click Options on an email to always or never translate its sender.</source>
        <extracomment>Settings tab: shown while there is no sender rule.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Remove this rule</source>
        <extracomment>Settings tab: tooltip of the button that removes a sender rule.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/settings_texts.cpp" line="+18"/>
        <source>email translated this month</source>
        <extracomment>Follows the number 1 in the Languages tab&apos;s usage line (&quot;1 email translated this month&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/translation_settings_view.cpp" line="+84"/>
        <location line="+138"/>
        <source>Check Setup</source>
        <extracomment>Title and button of the Check Setup sheet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-133"/>
        <source>Check that Tolvane is ready and see what to fix</source>
        <extracomment>Tooltip of the Check Setup button.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Settings</source>
        <extracomment>Settings window: tab title.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Languages</source>
        <extracomment>Settings window: tab title.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Changes can&apos;t be saved until the settings file can be read again (see above).</source>
        <extracomment>Settings window: above the tabs while the settings file can&apos;t be read or saved.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/download_end_text.cpp" line="+34"/>
        <source>The download of %@ was cancelled.</source>
        <extracomment>Why a language download ended; %@ is the language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The download of %@ was not authorized. Try again and enter your password when asked.</source>
        <extracomment>Why a language download ended: the password prompt was refused; %@ is the language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Tolvane can&apos;t install languages here: the package service isn&apos;t running.</source>
        <extracomment>Why a language download could not start: the system&apos;s package service is absent.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Tolvane can&apos;t install languages here: the package service isn&apos;t running. To translate %@, install %@ with your package manager.</source>
        <extracomment>Why a language download could not start; the first %@ is the language, the second the names of the system packages to install by hand.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%@ can&apos;t be downloaded here: %@</source>
        <extracomment>Why a language download ended; the first %@ is the language, the second the reason.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The download of %@ failed: %@</source>
        <extracomment>Why a language download failed; the first %@ is the language, the second the reason.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/settings/settings_file_refusal_text.cpp" line="+14"/>
        <source>%@ couldn&apos;t be written, so your last change wasn&apos;t saved: its lock %@ is a link, which Tolvane doesn&apos;t follow. The file is kept as it is, with the settings shown here. Remove the link (Tolvane makes a new lock in its place), then make the change again.</source>
        <extracomment>Problem card text when a link stands at the settings file&apos;s lock; the first %@ is the settings file&apos;s path, the second the lock&apos;s.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%@ couldn&apos;t be written, so your last change wasn&apos;t saved: its lock %@ is a folder. The file is kept as it is, with the settings shown here. Remove the folder (Tolvane makes a new lock in its place), then make the change again.</source>
        <extracomment>Problem card text when a folder stands at the settings file&apos;s lock; the first %@ is the settings file&apos;s path, the second the lock&apos;s.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>%@ couldn&apos;t be written (%@), so your last change wasn&apos;t saved. The file is kept as it is, with the settings shown here. A limit on file sizes refuses a file that large: start Tolvane without that limit (see ulimit -f), then make the change again.</source>
        <extracomment>Problem card text when a limit on file sizes refuses the settings file; the first %@ is its path, the second the system&apos;s reason (&quot;File too large&quot;).</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%@ couldn&apos;t be written (%@), so your last change wasn&apos;t saved. The file is kept as it is, with the settings shown here. Give your user account write rights to the file, its lock %@ and their folder (for example: chown your name, chmod 600 the files and 700 the folder), then make the change again.</source>
        <extracomment>Problem card text when the settings file&apos;s lock can&apos;t be written (another user&apos;s lock, or one without write rights); the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;), the third the lock&apos;s path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%@ couldn&apos;t be written (%@), so your last change wasn&apos;t saved. It is a link to %@, which is kept as it is, with the settings shown here. Give your user account write rights to that file and its folder, %@ (for example: chown your name, chmod 600 the file and 700 the folder), then make the change again.</source>
        <extracomment>Problem card text when the settings file is a link and the file it links to, or that file&apos;s folder, can&apos;t be written; the first %@ is the settings file&apos;s path, the second the system&apos;s reason (for example &quot;Permission denied&quot;), the third the file it links to, the fourth that file&apos;s folder.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SetupTexts</name>
    <message>
        <location filename="../../app/setup/check_setup_model.cpp" line="+56"/>
        <source>macOS %lld</source>
        <extracomment>Check Setup: the system&apos;s name; %lld is its version.</extracomment>
        <translation>%@</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>On this version Tolvane&apos;s banner appears inside the email. For options, click the extension icon at the top of the email.</source>
        <extracomment>Check Setup: on a system version where the banner shows inside the email.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Fully supported.</source>
        <extracomment>Check Setup: the system version is fully supported.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Translation is on</source>
        <extracomment>Check Setup: row title while translation is on.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Translation is switched off</source>
        <extracomment>Check Setup: row title while translation is off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Emails arrive in their original language.</source>
        <extracomment>Check Setup: row text while translation is off.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Turn On</source>
        <extracomment>Check Setup: button that switches translation on.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Restart Mail to keep translating</source>
        <extracomment>Check Setup: row title when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Tolvane was updated while Mail was open. Mail uses the new version only after a restart.</source>
        <extracomment>Check Setup: row text when Mail needs a restart.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Quit and Reopen Mail</source>
        <extracomment>Check Setup: button that quits Mail and opens it again.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Tolvane isn&apos;t on in Mail yet</source>
        <extracomment>Check Setup: row title while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Mail runs Tolvane only after it&apos;s ticked in Mail → Settings → Extensions.</source>
        <extracomment>Check Setup: row text while the extension is off in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <location line="+13"/>
        <source>Show Me How</source>
        <extracomment>Check Setup: button that shows the steps to switch the extension on in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-7"/>
        <source>Mail hasn&apos;t used Tolvane since %@</source>
        <extracomment>Check Setup: row title; %@ is the date Mail last used Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>If you&apos;ve read email in Mail since then, check that Tolvane is still ticked in Mail → Settings → Extensions.</source>
        <extracomment>Check Setup: row text; what to check.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Tolvane is on in Mail</source>
        <extracomment>Check Setup: row title while all is well.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Last used %@</source>
        <extracomment>Check Setup: row text; %@ says when Mail last used Tolvane.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+18"/>
        <source>%@ is downloaded</source>
        <extracomment>Check Setup: row title; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%@ is downloading</source>
        <extracomment>Check Setup: row title; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>%@ isn&apos;t downloaded</source>
        <extracomment>Check Setup: row title; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%@ emails stay untranslated until it is. The download takes a few minutes.</source>
        <extracomment>Check Setup: row text; %@ is a language name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Download</source>
        <extracomment>Check Setup: button that downloads a language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Apple can&apos;t translate %@ into %@</source>
        <extracomment>Check Setup: the first %@ is a language, the second the language emails are translated into.</extracomment>
        <translation>Apertium can&apos;t translate %@ into %@</translation>
    </message>
    <message>
        <location line="+13"/>
        <location line="+5"/>
        <source>Test in Mail</source>
        <extracomment>Check Setup: title of the row that tests translation in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Needs a downloaded language first.</source>
        <extracomment>Check Setup: test row text when no language is downloaded.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Opens a short sample email in %@ and checks that Mail shows it translated.</source>
        <extracomment>Check Setup: test row text; %@ is the sample&apos;s language.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Run Test</source>
        <extracomment>Check Setup: button that starts the test.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Testing in Mail…</source>
        <extracomment>Check Setup: test row title while the test runs.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Mail opens the sample. Click Translate on its banner, or Tolvane&apos;s icon at the top of the email.</source>
        <extracomment>Check Setup: test row text while the test runs, for a language set to When I ask.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Mail opens the sample. If nothing happens, click the sample email in Mail.</source>
        <extracomment>Check Setup: test row text while the test runs.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Mail showed the sample translated</source>
        <extracomment>Check Setup: test row title when the test passed.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Mail didn&apos;t show the sample translated</source>
        <extracomment>Check Setup: test row title when the test failed.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Click the sample email in Mail. If it still isn&apos;t translated, quit Mail and open it again, then run the test again.</source>
        <extracomment>Check Setup: test row text when the test failed.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Run Again</source>
        <extracomment>Check Setup: button that runs the test again.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+71"/>
        <source>No language chosen</source>
        <extracomment>Check Setup: row title when no language is set to be translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+2"/>
        <source>In the Languages tab, set the languages you get email in to Always translate or When I ask.</source>
        <extracomment>Check Setup: row text when no language is set to be translated.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/setup/download_status_line.cpp" line="+20"/>
        <source>%@ not downloaded</source>
        <extracomment>A language&apos;s line in the download status; %@ is the language&apos;s name, and its language pack is not on the computer.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ waiting for you</source>
        <extracomment>A language&apos;s line in the download status; %@ is the language&apos;s name, and its download waits for the user to confirm it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ downloading</source>
        <extracomment>A language&apos;s line in the download status; %@ is the language&apos;s name, and its language pack is downloading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ ready</source>
        <extracomment>A language&apos;s line in the download status; %@ is the language&apos;s name, and its language pack is downloaded.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>%@ unavailable</source>
        <extracomment>A language&apos;s line in the download status; %@ is the language&apos;s name, and no language pack exists for it.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/setup/mail_setup_panel.cpp" line="+43"/>
        <source>Tolvane Setup</source>
        <extracomment>Title of the small setup panel shown beside Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Turn on Tolvane in Mail → Settings → Extensions.</source>
        <extracomment>The setup panel&apos;s instruction; &quot;Mail → Settings → Extensions&quot; is the mail client&apos;s menu path.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/setup/ready_notifications.cpp" line="+19"/>
        <source>%@ is ready</source>
        <extracomment>Title of the desktop notification when a language finished downloading; %@ is the language&apos;s name.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Tolvane now translates %@ emails into %@.</source>
        <extracomment>Desktop notification when a language finished downloading; the first %@ is that language&apos;s name, the second the language emails are translated into.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../app/setup/check_setup_view.cpp" line="+75"/>
        <location line="+7"/>
        <source>Check Setup</source>
        <extracomment>Check Setup: the sheet&apos;s window title and heading.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+27"/>
        <source>An email wasn&apos;t translated? Click Options on its banner in Mail: it says why.</source>
        <extracomment>Check Setup: help under the tests; &quot;Options&quot; is the button on Tolvane&apos;s banner in Mail.</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Done</source>
        <extracomment>Check Setup: button that closes the sheet.</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SharedTexts</name>
    <message>
        <location filename="../../shared/app_info.cpp" line="+91"/>
        <source>Local build</source>
        <extracomment>Where this copy of Tolvane came from: built on this computer</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+10"/>
        <source>tolvane.app download</source>
        <extracomment>Where this copy of Tolvane came from: downloaded from the website</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location filename="../../shared/translation_settings.cpp" line="+311"/>
        <source>Always translate</source>
        <extracomment>Language mode: emails in this language are translated automatically</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>When I ask</source>
        <extracomment>Language mode: emails stay as written, with a Translate button</extracomment>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Never translate</source>
        <extracomment>Language mode: emails stay as written, no banner</extracomment>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
