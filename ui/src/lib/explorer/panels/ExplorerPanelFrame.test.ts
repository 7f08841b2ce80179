import { cleanup, render, screen } from '@testing-library/svelte';
import { createRawSnippet } from 'svelte';
import { afterEach, expect, it } from 'vitest';
import ExplorerPanelFrame from './ExplorerPanelFrame.svelte';

afterEach(cleanup);

const body = createRawSnippet(() => ({ render: () => '<p>body</p>' }));
const field = createRawSnippet(() => ({ render: () => '<input aria-label="Search query" />' }));

it.each([
	['its title', { title: 'Sort', closeLabel: 'Close Sort' }, 'Sort'],
	['its label when a field stands in place of the title', { label: 'Search', closeLabel: 'Close Search', header: field }, 'Search']
])('a panel is named by %s, and its close button by the close label', (_case, props, name) => {
	render(ExplorerPanelFrame, { props: { ...props, onClose: () => {}, children: body } });
	expect(screen.getByRole('region', { name })).toBeTruthy();
	expect(screen.getByRole('button', { name: props.closeLabel })).toBeTruthy();
});
