// What is wrong with a message about to be sent or resent, said beside its
// number and its text.
import { MSG_REQUIRED, isBlank, type Problems } from '../kit/fieldRules';
import { TEXT_NUMBER_WITHOUT_DIGITS } from './texts';
import { toWhatsAppPhone } from './whatsapp';

export type MessageField = 'number' | 'text';

/** The number must be given and hold digits; the text must be given. */
export function messageProblems(number: string, text: string): Problems<MessageField> {
  return {
    number: isBlank(number) ? MSG_REQUIRED : toWhatsAppPhone(number) === '' ? TEXT_NUMBER_WITHOUT_DIGITS : null,
    text: isBlank(text) ? MSG_REQUIRED : null,
  };
}
