// The Edit Property popover's open session: the window draws the popover, and loads the flow's code
// with it, only while one is open.
import type { EditPropertySession } from './edit-property-flow.svelte';

export const editPropertyOpen = $state<{ session: EditPropertySession | null }>({ session: null });
