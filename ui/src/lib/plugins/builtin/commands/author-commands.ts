// The development build's content author command.
import { SystemIcons } from 'brenmoor-ui';
import type { BuiltinCommandHost } from './host';
import type { BuiltinCommandProvider } from './types';

export const AUTHOR_PROVIDER_ID = 'quorex.commands.author';

export function authorCommandProvider(host: BuiltinCommandHost): BuiltinCommandProvider {
	return {
		type: 'command',
		id: AUTHOR_PROVIDER_ID,
		name: 'Author Commands',
		commands: [
			{
				id: 'quorex.author.open',
				label: 'Open Content Author',
				description: 'Open the developer window for editing help and tutorials',
				icon: SystemIcons.helpDeveloperDocs,
				category: 'Developer',
				contextKeys: ['always'],
				searchAliases: ['content author', 'author help', 'author tutorials'],
				action: () => host.invoke('open_author_window_cmd').catch((error: unknown) => host.toastError(String(error)))
			}
		]
	};
}
