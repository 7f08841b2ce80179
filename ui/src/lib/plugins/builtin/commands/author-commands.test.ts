import { describe, expect, it, vi } from 'vitest';
import { isDevelopmentBuild } from '$lib/app/build-flags';
import { authorCommandProvider } from './author-commands';
import { builtinCommandProviders } from './providers';
import { fakeHost } from './test-support';

describe('the content author command', () => {
	it('opens the author window through the core and shows a refusal', async () => {
		const host = fakeHost(undefined);
		const invoke = vi.fn(async () => {
			throw 'Content author is only available in debug builds';
		});
		const toastError = vi.fn();
		const [command] = authorCommandProvider({ ...host, invoke: invoke as never, toastError }).commands;
		expect(command).toMatchObject({
			id: 'quorex.author.open',
			label: 'Open Content Author',
			category: 'Developer',
			description: 'Open the developer window for editing help and tutorials',
			searchAliases: ['content author', 'author help', 'author tutorials']
		});
		await command.action?.({} as never);
		expect(invoke).toHaveBeenCalledWith('open_author_window_cmd');
		expect(toastError).toHaveBeenCalledWith('Content author is only available in debug builds');
	});

	it('is registered only in a development build', () => {
		const ids = builtinCommandProviders(fakeHost(undefined)).flatMap((p) => p.commands.map((c) => c.id));
		expect(ids.includes('quorex.author.open')).toBe(isDevelopmentBuild);
		expect(isDevelopmentBuild).toBe(false);
	});
});
