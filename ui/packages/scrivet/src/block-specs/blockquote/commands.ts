import { containerTurnIntoCommands } from '../container-commands';

export const blockquoteCommands = containerTurnIntoCommands('Blockquote');
