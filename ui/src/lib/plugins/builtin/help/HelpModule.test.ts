import { cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/svelte';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import HelpModule from './HelpModule.svelte';

const center = vi.hoisted(() => ({ setHelpTabSlug: vi.fn(async (_slug: string) => {}), setHelpDocSet: vi.fn(async (_set: string) => {}) }));
vi.mock('$lib/app/core.svelte', () => ({ getCore: () => ({ center, bridge: { invokePlugin: vi.fn(async () => null) } }) }));
vi.mock('$lib/plugins/builtin/preview/markdown/MarkdownScrivetEditor.svelte', async () => ({ default: (await import('./testing/EditorStub.svelte')).default }));
vi.mock('@brenmoor/documentation', async () => {
	const { userSetFixture } = await import('./help-test-fixture');
	return {
		manifest: { quorex: userSetFixture(), 'quorex-developer': { ...userSetFixture(), id: 'quorex-developer' } },
		loadPage: async (set: string, slug: string) => {
			if (slug === 'reference') throw new Error(`Unknown documentation page: ${set}:${slug}`);
			if (slug === 'get-started') throw 'no message';
			return { markdown: `# page ${set}:${slug}` };
		}
	};
});

globalThis.ResizeObserver ??= class {
	observe() {}
	unobserve() {}
	disconnect() {}
} as never;

const show = (state: unknown) => render(HelpModule, { props: { moduleInstance: { state } } });
const article = () => document.querySelector('[data-help-article]');

beforeEach(() => {
	center.setHelpTabSlug.mockClear();
	center.setHelpDocSet.mockClear();
});
afterEach(cleanup);

describe('the Help module', () => {
	it.each([
		['an unknown slug shows and stores the home page', 'no/such-page', '', 'quorex:'],
		['a former slug shows and stores the current page', 'basic-use/masonry', 'browse-and-manage-files/choose-and-configure-file-views/use-masonry-view', 'quorex:browse-and-manage-files/choose-and-configure-file-views/use-masonry-view']
	])('%s', async (_what, slug, stored, shown) => {
		show({ docSet: 'user', slug, slugsBySet: { user: slug, developer: '' } });
		await screen.findByText(`# page ${shown}`);
		expect(center.setHelpTabSlug).toHaveBeenCalledWith(stored);
	});

	it('shows a page that fails to load by its message, and keeps the sidebar and set switch working', async () => {
		const { rerender } = show({ docSet: 'user', slug: 'reference' });
		await screen.findByText('Unknown documentation page: quorex:reference');
		expect(center.setHelpTabSlug).not.toHaveBeenCalled();
		await rerender({ moduleInstance: { state: { docSet: 'user', slug: 'get-started' } } });
		await screen.findByText('Documentation could not be loaded.');

		await fireEvent.click(screen.getByRole('button', { name: 'Expand Reference' }));
		await fireEvent.click(screen.getByRole('button', { name: 'Keyboard shortcuts' }));
		expect(center.setHelpTabSlug).toHaveBeenLastCalledWith('reference/keyboard-shortcuts');
		await fireEvent.click(screen.getByRole('button', { name: 'Developer' }));
		expect(center.setHelpDocSet).toHaveBeenCalledWith('developer');
		expect(screen.getByRole('button', { name: 'User' }).getAttribute('aria-pressed')).toBe('true');
	});

	it('shows the AI notice and the crumbs of the page', async () => {
		show({ docSet: 'user', slug: 'browse-and-manage-files/choose-and-configure-file-views/use-masonry-view' });
		await waitFor(() => expect(article()?.textContent).toMatch(/AI Disclosure:/));
		const crumbs = screen.getByRole('navigation', { name: 'Help location' });
		expect([...crumbs.querySelectorAll('.help-crumbs__crumb')].map((c) => c.textContent)).toEqual([
			'Quorex Help',
			'User Documentation',
			'Browse and manage files',
			'Choose and configure file views',
			'Use Masonry view'
		]);
		await fireEvent.click(within(crumbs).getByRole('button', { name: 'Browse and manage files' }));
		expect(center.setHelpTabSlug).toHaveBeenLastCalledWith('browse-and-manage-files');
	});
});
