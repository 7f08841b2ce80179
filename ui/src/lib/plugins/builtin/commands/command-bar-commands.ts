// The command that opens the command bar.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommandProvider } from './types';

export const COMMAND_BAR_PROVIDER_ID = 'quorex.commands.commandBar';

export function commandBarCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: COMMAND_BAR_PROVIDER_ID,
		name: 'Command Bar Commands',
		commands: [
			{
				id: 'core.commandBar.open',
				label: 'Open Command Bar',
				description: 'Search and execute any command',
				icon: SystemIcons.command,
				category: 'View',
				contextKeys: ['always'],
				shortcut: { defaults: ['CmdOrCtrl+P'], priority: 100 },
				action: () => host.openCommandBar?.()
			}
		]
	};
}
