// Selection command: select every listed entry of the pane.
import { SystemIcons } from 'brenmoor-ui';
import { isParentEntry } from '$lib/explorer/file-entry';
import { explorerOf, paneOf, type BuiltinCommandHost } from './host';
import type { BuiltinCommandProvider } from './types';

export const SELECTION_PROVIDER_ID = 'quorex.commands.selection';

export function selectionCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: SELECTION_PROVIDER_ID,
		name: 'Selection',
		commands: [
			{
				id: 'core.selection.selectAll',
				label: 'Select All',
				icon: SystemIcons.selectAll,
				category: 'Selection',
				contextKeys: ['always'],
				searchAliases: ['select all', 'select everything'],
				when: (ctx) => host.activeTabIsExplorer() && !!paneOf(ctx, host),
				shortcut: { defaults: ['CmdOrCtrl+A'], priority: 50, shownFolderOnly: true },
				defaultPlacements: [{ area: 'contextMenu', selectionMode: 'both', order: 5 }],
				action: (ctx) => {
					const view = explorerOf(paneOf(ctx, host))?.viewManager;
					if (!view) return;
					const files = view.sortedFiles.filter((f) => !!f.path && !isParentEntry(f));
					if (files.length > 0) view.selectAll(files);
				}
			}
		]
	};
}
