// A kit menu row that mounts a component into the menu.
import { createRawSnippet, mount, unmount, type Component } from 'svelte';
import type { MenuItem } from 'brenmoor-ui';

interface Kept {
	component: Component<never>;
	ariaLabel: string;
	props: Record<string, unknown>;
	item: MenuItem;
}

// The menu reads its items again whenever the state they read changes; the same row for the same
// component and props keeps its mounted component (and what is typed in it) instead of a new one.
const kept = new Map<string, Kept>();

const sameProps = (a: Record<string, unknown>, b: Record<string, unknown>) => {
	const keys = Object.keys(a);
	return keys.length === Object.keys(b).length && keys.every((k) => Object.is(a[k], b[k]));
};

export function mountedMenuItem<P extends Record<string, unknown>>(id: string, ariaLabel: string, component: Component<P>, props: P): MenuItem {
	const last = kept.get(id);
	if (last && last.component === component && last.ariaLabel === ariaLabel && sameProps(last.props, props)) return last.item;
	const render = createRawSnippet(() => ({
		render: () => `<div class="field-menu-mount" data-field-menu="${id}"></div>`,
		setup: (element: Element) => {
			const instance = mount(component, { target: element, props });
			return () => void unmount(instance);
		}
	}));
	const item: MenuItem = { type: 'custom', id, ariaLabel, render };
	kept.set(id, { component: component as Component<never>, ariaLabel, props, item });
	return item;
}
