// A kit menu row that mounts a component into the menu.
import { createRawSnippet, mount, unmount, type Component } from 'svelte';
import type { MenuItem } from 'brenmoor-ui';

export function mountedMenuItem<P extends Record<string, unknown>>(id: string, ariaLabel: string, component: Component<P>, props: P): MenuItem {
	const render = createRawSnippet(() => ({
		render: () => `<div class="field-menu-mount" data-field-menu="${id}"></div>`,
		setup: (element: Element) => {
			const instance = mount(component, { target: element, props });
			return () => void unmount(instance);
		}
	}));
	return { type: 'custom', id, ariaLabel, render };
}
