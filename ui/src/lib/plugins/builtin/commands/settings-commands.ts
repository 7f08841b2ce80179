// Settings commands: the settings window, the hidden-files and parent-row preferences, the config file and home folder.
import { SystemIcons } from 'brenmoor-ui';
import { openSettingsWindow } from '$lib/settings/open-settings';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommand, BuiltinCommandProvider } from './types';

export const SETTINGS_PROVIDER_ID = 'quorex.commands.settings';

export function settingsCommands(host: BuiltinCommandHost): BuiltinCommand[] {
	const base = { contextKeys: ['always'] } satisfies Partial<BuiltinCommand>;
	const reveal = (name: string) => () => host.invoke(name).then(
		() => {},
		() => {}
	);
	return [
		{
			...base,
			id: 'core.settings.open',
			label: 'Settings',
			description: 'Open the settings window',
			icon: SystemIcons.settings,
			category: 'View',
			searchAliases: ['preferences', 'options', 'theme', 'appearance', 'dark mode', 'light mode'],
			shortcut: { defaults: ['CmdOrCtrl+,'], priority: 100 },
			action: () => (host.openSettings ? host.openSettings() : openSettingsWindow('general', undefined, host.invoke)).catch(() => {})
		},
		{
			...base,
			id: 'core.settings.toggleHiddenFiles',
			label: 'Toggle Hidden Files',
			description: 'Show or hide hidden files (starting with dot)',
			icon: SystemIcons.eyeOff,
			category: 'View',
			shortcut: { defaults: [{ mac: 'Cmd+Shift+.', default: 'Ctrl+H' }] },
			action: () => {
				const prefs = host.preferences;
				return prefs?.setShowHiddenFiles(!prefs.showHiddenFiles);
			}
		},
		{
			...base,
			id: 'core.settings.toggleParentDirectory',
			label: 'Toggle Parent Directory',
			description: 'Show or hide the ".." parent folder entry in file views',
			icon: SystemIcons.navUp,
			category: 'View',
			action: () => {
				const prefs = host.preferences;
				return prefs?.setShowParentDirectory(!prefs.showParentDirectory);
			}
		},
		{
			...base,
			id: 'quorex.revealConfigFile',
			label: 'Open config.toml',
			description: 'Open the hand-editable preferences file in your default editor',
			icon: SystemIcons.fileCog,
			category: 'Window',
			action: reveal('reveal_config_file_cmd')
		},
		{
			...base,
			id: 'quorex.revealQuorexHome',
			label: 'Reveal Quorex home folder',
			description: 'Open ~/.quorex (or QUOREX_HOME) in the system file manager',
			icon: SystemIcons.folderOpen,
			category: 'Window',
			action: reveal('reveal_quorex_home_cmd')
		}
	];
}

export function settingsCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return { type: 'command', id: SETTINGS_PROVIDER_ID, name: 'Settings Commands', commands: settingsCommands(host) };
}
