// Search commands: toggle the pane's search panel, or open it afresh with its field focused.
import { SystemIcons } from 'brenmoor-ui';
import { paneOf, type BuiltinCommandHost } from './host';
import type { BuiltinCommandProvider } from './types';

export const SEARCH_PROVIDER_ID = 'quorex.commands.search';

export function searchCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: SEARCH_PROVIDER_ID,
		name: 'Search Commands',
		commands: [
			{
				id: 'core.search',
				label: 'Search',
				description: 'Search for files by name or content',
				icon: SystemIcons.search,
				category: 'Navigation',
				contextKeys: ['always'],
				searchAliases: ['find', 'filter'],
				defaultPlacements: [{ area: 'toolbar', priority: 90 }],
				action: (ctx) => paneOf(ctx, host)?.toggleSearchPanel?.()
			},
			{
				id: 'core.search.focus',
				label: 'Focus search',
				description: 'Reset and focus the search field',
				icon: SystemIcons.search,
				category: 'Navigation',
				contextKeys: ['always'],
				shortcut: { defaults: ['CmdOrCtrl+F'], priority: 100, shownFolderOnly: true },
				action: (ctx) => {
					const pane = paneOf(ctx, host);
					pane?.openSearchPanel?.(true);
					pane?.focusSearchField?.();
				}
			}
		]
	};
}
