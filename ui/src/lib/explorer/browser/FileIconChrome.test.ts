import { cleanup, render } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, describe, expect, it } from 'vitest';
import { entry } from '../view-model/test-entries';
import FileIconChrome from './FileIconChrome.svelte';

afterEach(cleanup);

const icon = createRawSnippet(() => ({ render: () => '<span data-icon></span>' }));

describe('FileIconChrome', () => {
	it.each([
		['a plain file', {}, null, null],
		['a link', { is_symlink: true, symlink_target: '/x' }, 'Link to: /x', null],
		['a cloud placeholder', { online_only: true }, null, 'Online only'],
		['a broken link that is also online only', { is_symlink: true, symlink_broken: true, online_only: true }, 'Broken link', 'Online only']
	])('badges %s', (_, facts, link, cloud) => {
		const { container } = render(FileIconChrome, { entry: entry('a', facts), size: 20, children: icon });
		expect(container.querySelector('[data-icon]')).not.toBeNull();
		expect(container.querySelector('[data-link-badge]')?.getAttribute('title') ?? null).toBe(link);
		expect(container.querySelector('[data-cloud-badge]')?.getAttribute('title') ?? null).toBe(cloud);
	});

	it('sizes a badge by the icon, never below 9 pixels, in a box 2 pixels larger', () => {
		const badgeWidth = (size: number) => {
			const { container } = render(FileIconChrome, { entry: entry('a', { is_symlink: true }), size, children: icon });
			return (container.querySelector('[data-link-badge]') as HTMLElement).style.width;
		};
		expect([badgeWidth(16), badgeWidth(48)]).toEqual(['11px', '22px']);
	});
});
