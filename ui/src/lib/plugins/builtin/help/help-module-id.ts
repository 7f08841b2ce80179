// The Help module's id and name, apart from its texts so that registering it loads none of them.
export { HELP_MODULE as HELP_MODULE_ID, defaultHelpTabState } from '$lib/app/help-tab';

export const HELP_MODULE_NAME = 'Help';
