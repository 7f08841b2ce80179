// Help command: the Help tab at its remembered user page.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommandProvider } from './types';

export const HELP_PROVIDER_ID = 'quorex.commands.help';

export function helpCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: HELP_PROVIDER_ID,
		name: 'Help Commands',
		commands: [
			{
				id: 'core.help.open',
				label: 'Help',
				description: 'Open Quorex user documentation',
				icon: SystemIcons.help,
				category: 'View',
				contextKeys: ['always'],
				shortcut: { defaults: ['F1'], priority: 100 },
				action: () => host.openHelp?.()?.catch(() => {})
			}
		]
	};
}
