// Developer command: the raw data of the selected entry as JSON.
import { SystemIcons } from 'brenmoor-ui';
import type { FileEntry } from '$lib/explorer/file-entry';
import { isTargetable, paneOf, type BuiltinCommandHost, type CommandPane } from './host';
import type { BuiltinCommandContext, BuiltinCommandProvider } from './types';

export const DEBUG_PROVIDER_ID = 'quorex.commands.debug';

const selectedEntry = (ctx: BuiltinCommandContext): FileEntry | undefined =>
	ctx.selectedFiles.length === 1 && isTargetable(ctx.selectedFiles[0]) ? ctx.selectedFiles[0] : undefined;

export function debugCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: DEBUG_PROVIDER_ID,
		name: 'Debug Commands',
		commands: [
			{
				id: 'quorex.debug.file',
				label: 'Debug File',
				description: 'Show raw host data for the selected file or folder (JSON dump)',
				icon: SystemIcons.code,
				category: 'Developer',
				contextKeys: ['hasSingleSelection'],
				searchAliases: ['debug file', 'raw file data', 'file debug', 'inspect file'],
				when: (ctx) => selectedEntry(ctx) !== undefined,
				action: (ctx) => {
					const entry = selectedEntry(ctx);
					if (!entry) return;
					return host.openDebugFile?.(entry, paneOf(ctx, host), [...ctx.activeContextKeys]);
				}
			}
		]
	};
}
